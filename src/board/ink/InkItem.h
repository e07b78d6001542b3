#pragma once

#include "board/ink/IInkItem.h"
#include "board/ink/InkBorder.h"
#include "board/ink/InkDrawing.h"
#include "board/ink/InkEndpoint.h"
#include "board/ink/InkFill.h"
#include "board/ink/InkLevel.h"
#include "board/ink/InkLocation.h"
#include "board/ink/InkMotion.h"
#include "board/ink/InkRotation.h"
#include "board/ink/InkSelection.h"
#include "board/ink/InkTypes.h"
#include "board/ink/OperationBasic.h"

#include <QObject>
#include <QVariant>

#include <memory>
#include <vector>

// One transparent sheet of a canvas: its graphics in drawing order, a trash of graphics that
// are out of the list but may come back, the undo and redo stacks of operation records, the
// selected graphic and three display flags. The layer owns its graphics (both lists), its
// records and its list model. Its editing helpers, one per gesture family, turn gestures into
// graphics and records.
class InkItem : public QObject, public IInkItem
{
    Q_OBJECT
    Q_PROPERTY(QVariant graphicList READ graphicList CONSTANT)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool opacityHalf READ opacityHalf NOTIFY opacityHalfChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY editableChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)

public:
    using RecordStack = std::vector<std::unique_ptr<OperationBasic>>;

    explicit InkItem(QObject *parent = nullptr);
    ~InkItem() override;

    // IInkItem
    void pushOperation(std::unique_ptr<OperationBasic> record) override;
    int selectedIndex() const override { return m_selectedIndex; }
    void setSelectedIndex(int index) override;

    // One step; false when the stack is empty. Silent steps leave the list model untold.
    bool undo(bool silent);
    bool redo(bool silent);
    int undoCount() const { return int(m_undoStack.size()); }
    int redoCount() const { return int(m_redoStack.size()); }
    // The group of the record on top of the stack, 0 when it is empty.
    int undoTopGroup() const;
    int redoTopGroup() const;
    int graphicCount() const { return m_graphics.size(); }
    // Empties the layer: records (not discarded), graphics, numbering and selection. True when
    // either stack held a record.
    bool clear();
    // Turns every graphic, in the list and in the trash, and the coordinates of every record
    // with the canvas. Makes no record. True when either list holds a graphic.
    bool turnNinety(int multi, int width, int height);

    // The graphic a drawing tool (graphicType) draws; null for any other value.
    static std::unique_ptr<GraphicBasic> createGraphic(int graphicType);

    // Drawing and erasing.
    void drawPress(const QPointF &point, double pressure, IInkManager *manager, MenuEraser *eraser, MenuPen *pen,
                   MenuShape *shape, MenuMosaic *mosaic)
    {
        m_drawing.drawPress(point, pressure, manager, eraser, pen, shape, mosaic);
    }
    void drawMove(const QLineF &segment, double pressure, MenuEraser *eraser, IInkManager *manager)
    {
        m_drawing.drawMove(segment, pressure, eraser, manager);
    }
    bool drawRelease(IInkManager *manager, MenuShape *shape, MenuEraser *eraser, int group)
    {
        return m_drawing.drawRelease(manager, shape, eraser, group);
    }
    // The graphic being drawn; null between gestures.
    GraphicBasic *drawingGraphic() const { return m_drawing.currentGraphic(); }

    // Finishes the open fill, border, level and spin edits; true when any pushed a record.
    bool completePendingEdits(IInkManager *manager);

    InkSelection &selection() { return m_selection; }
    InkMotion &motion() { return m_motion; }
    InkRotation &rotation() { return m_rotation; }
    InkEndpoint &endpoint() { return m_endpoint; }
    InkBorder &border() { return m_border; }
    InkFill &fill() { return m_fill; }
    InkLevel &level() { return m_level; }
    InkLocation &location() { return m_location; }

    QVariant graphicList() const;
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    bool opacityHalf() const { return m_opacityHalf; }
    bool editable() const { return m_editable; }
    bool checked() const { return m_checked; }
    // These emit every time, also when the value stays.
    void setOpacityHalf(bool half);
    void setEditable(bool editable);
    void setChecked(bool checked);

    GraphicBasic *selectedGraphic() const { return m_selectedGraphic; }
    void setSelectedGraphic(GraphicBasic *graphic) { m_selectedGraphic = graphic; }

    // For the editing helpers, the persistence and the replay.
    GraphicList &graphics() { return m_graphics; }
    GraphicList &trash() { return m_trash; }
    GraphicListModel *model() const { return m_model.get(); }
    const RecordStack &undoStack() const { return m_undoStack; }
    const RecordStack &redoStack() const { return m_redoStack; }
    int counter() const { return m_counter; }
    // For combining layers: the undo records leave the layer, oldest first; the redo records
    // are dropped without discarding (their graphics stay in the trash).
    RecordStack takeUndoStack();
    void dropRedo();

signals:
    void canUndoChanged();
    void canRedoChanged();
    void selectedIndexChanged();
    void opacityHalfChanged();
    void editableChanged();
    void checkedChanged();

private:
    void setCanUndo(bool can);
    void setCanRedo(bool can);
    void dropRedoStack(bool discard);

    GraphicBasic *m_selectedGraphic = nullptr;
    GraphicList m_graphics;
    GraphicList m_trash;
    std::unique_ptr<GraphicListModel> m_model;
    RecordStack m_undoStack;
    RecordStack m_redoStack;
    InkDrawing m_drawing {this};
    InkSelection m_selection {this};
    InkMotion m_motion {this};
    InkRotation m_rotation {this};
    InkEndpoint m_endpoint {this};
    InkBorder m_border {this};
    InkFill m_fill {this};
    InkLevel m_level {this};
    InkLocation m_location {this};
    bool m_canUndo = false;
    bool m_canRedo = false;
    int m_selectedIndex = -1;
    bool m_opacityHalf = false;
    bool m_editable = false;
    bool m_checked = false;
    int m_counter = 0;
};
