#pragma once

#include "board/graphics/GraphicReflectModel.h"

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

// Kinds of graphics, the result of kind().
enum GraphicKinds : int { KindStroke = 1, KindLine = 2, KindRectangle = 3, KindMosaic = 4 };

// What every graphic shares: colour, width, the erase records and the complete set of
// operations through which the layers, the operation records and the gestures reach it.
//
// Each edit kind keeps its own undo (and where needed redo) states inside the graphic: the
// first "set" call of a gesture saves the state it is about to change, the "end" call closes
// the gesture, and the operation record later asks for undo and redo. All edit kinds share one
// edit flag.
class GraphicBasic : public GraphicReflectModel
{
public:
    ~GraphicBasic() override = default;

    QList<QLineF> lastEraseSegments() const;
    int lastEraseCount() const;

    virtual int kind() const = 0;
    virtual GraphicBasic *clone() const = 0;
    virtual bool contains(const QPointF &point) const = 0;
    virtual bool intersects(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath) const = 0;
    virtual void turnNinety(int multi, int width, int height) = 0;
    virtual void dropEraseRedo() = 0;
    virtual void clearHistory() = 0;
    virtual void addPoint(const QPointF &point, double pressure) = 0;
    virtual void finish() = 0;
    virtual void erase(const QPolygonF &eraserPolygon, const QPainterPath &eraserPath, const QLineF &segment) = 0;
    virtual void endErase(int eraserWidth) = 0;
    virtual void redoErase(int eraserWidth, const QList<QLineF> &segments) = 0;
    virtual void undoErase() = 0;
    virtual void rotate(double angle) = 0;
    virtual bool endRotate(bool dropIfUnchanged) = 0;
    virtual void redoRotate(double angle) = 0;
    virtual void undoRotate() = 0;
    virtual void setPen(int width, quint32 colour) = 0;
    virtual bool endPen(bool dropIfUnchanged) = 0;
    virtual void redoPen(int width, quint32 colour) = 0;
    virtual void undoPen() = 0;
    virtual void updateBounds() = 0;

    // Set by the layer before the first point, and by the pen edits.
    quint32 color() const { return m_color; }
    void setColor(quint32 colour) { m_color = colour; }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }

    // The next move drags a copy of the graphic (selection editing).
    bool isCopy() const { return m_copy; }
    void setCopy(bool copy) { m_copy = copy; }

    bool isEditing() const { return m_editing; }

    // Moves, alike for every graphic: the first move of a recorded gesture and every redo save the
    // position they leave (the bounding box), the undo goes back to the last one saved.
    void moveBy(double dx, double dy, bool record);
    void endMove();
    void redoMove(double x, double y);
    void undoMove();

    QRectF bounds() const { return QRectF(boundX, boundY, boundWidth, boundHeight); }
    QList<QLineF> eraseSegments() const { return m_eraseSegments; }
    QList<int> eraseWidths() const { return m_eraseWidths; }
    QList<int> eraseCounts() const { return m_eraseCounts; }
    QList<QLineF> pendingSegments() const { return m_pendingSegments; }

protected:
    GraphicBasic() = default;

    // The erase records: endErase's commit, redo's append and undo's drop.
    void commitPendingErase(int eraserWidth);
    void appendEraseRecord(int eraserWidth, const QList<QLineF> &segments);
    void dropLastEraseRecord();
    void turnEraseSegments(const QTransform &turn);
    void clearEraseRecords();
    // Colour, width and bounds of a clone.
    void copyBasicsTo(GraphicBasic *other) const;

    // Moves what the graphic draws, and its bounds, by (dx, dy).
    virtual void translate(double dx, double dy) = 0;
    // The saved positions turn with the canvas (a quarter turn).
    void turnPositions(const QTransform &turn);

    bool m_editing = false;
    QList<QLineF> m_pendingSegments;
    // The saved positions of the moves, for their undo: bounding boxes, so that a quarter turn of
    // the canvas can bring a box back to where it stood rather than turning its corner point alone.
    QList<QRectF> m_positionHistory;

private:
    bool m_copy = false;
    quint32 m_color = 0;
    int m_width = 0;
    QList<QLineF> m_eraseSegments;
    QList<int> m_eraseWidths;
    QList<int> m_eraseCounts;
};

// Map helpers for whole state lists.
QPainterPath mappedPath(const QPainterPath &path, const QTransform &t);
QPolygonF mappedPolygon(const QPolygonF &polygon, const QTransform &t);
