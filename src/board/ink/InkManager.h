#pragma once

#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkPlayer.h"
#include "board/ink/MenuEraser.h"
#include "board/ink/MenuMosaic.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"

#include <QLineF>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVector>

class IInkObserver;
class IInkPainter;
class InkItem;

// The ink engine of one page: its tool menus, replay player, selection overlays and colour bar,
// and its list of layers with the current and the selected layer. It routes pointer input from
// the drawing surface to the layers, forwards QML's editing calls to the layer they name, links
// undo and redo across layers and tells the page when a layer's record stacks changed.
class InkManager : public QObject, public IInkManager
{
    Q_OBJECT
    Q_PROPERTY(int graphicType READ graphicType WRITE setGraphicType NOTIFY graphicTypeChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
    Q_PROPERTY(MenuPen *menuPen READ menuPen CONSTANT)
    Q_PROPERTY(MenuEraser *menuEraser READ menuEraser CONSTANT)
    Q_PROPERTY(MenuShape *menuShape READ menuShape CONSTANT)
    Q_PROPERTY(MenuMosaic *menuMosaic READ menuMosaic CONSTANT)
    Q_PROPERTY(InkPlayer *inkPlayer READ inkPlayer CONSTANT)
    Q_PROPERTY(DragGraphicBar *dragGraphicBar READ dragGraphicBar CONSTANT)
    Q_PROPERTY(DragRectangle *dragRectangle READ dragRectangle CONSTANT)
    Q_PROPERTY(DragLine *dragLine READ dragLine CONSTANT)
    Q_PROPERTY(QVariantList inkItems READ inkItemList NOTIFY inkItemsChanged)
    Q_PROPERTY(InkItem *currentItem READ currentItem NOTIFY currentItemChanged)
    Q_PROPERTY(int currentItemIndex READ currentItemIndex NOTIFY currentItemIndexChanged)
    Q_PROPERTY(InkItem *selectedItem READ selectedItem NOTIFY selectedItemChanged)
    Q_PROPERTY(int selectedItemIndex READ selectedItemIndex NOTIFY selectedItemIndexChanged)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    Q_PROPERTY(bool linkage READ linkage WRITE setLinkage NOTIFY linkageChanged)

public:
    explicit InkManager(QObject *parent = nullptr);
    ~InkManager() override;

    // IInkManager
    int graphicType() const override { return m_graphicType; }
    void setGraphicType(int graphicType) override;
    DragRectangle *dragRectangle() override { return &m_dragRectangle; }
    DragLine *dragLine() override { return &m_dragLine; }
    DragGraphicBar *dragGraphicBar() override { return &m_dragGraphicBar; }
    MenuPen *menuPen() override { return &m_menuPen; }
    MenuShape *menuShape() override { return &m_menuShape; }
    MenuEraser *menuEraser() override { return &m_menuEraser; }
    MenuMosaic *menuMosaic() override { return &m_menuMosaic; }
    void requestRepaint() override;
    void requestLiveRepaint(const QRectF &area) override;
    void requestCommitRepaint(const GraphicBasic *graphic) override;
    void requestAreaRepaint(const QRectF &area) override;
    void requestEditRepaint(const GraphicBasic *graphic, const QRectF &before) override;

    InkPlayer *inkPlayer() { return &m_inkPlayer; }
    bool playing() const { return m_inkPlayer.playing(); }
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    bool linkage() const { return m_linkage; }
    void setLinkage(bool linkage);
    QVariantList inkItemList() const;
    InkItem *currentItem() const { return m_currentItem; }
    int currentItemIndex() const { return m_currentItemIndex; }
    InkItem *selectedItem() const { return m_selectedItem; }
    int selectedItemIndex() const { return m_selectedItemIndex; }
    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    int repaintCounter() const { return m_repaintCounter; }

    // For the pages and the drawing surface.
    void setPainter(IInkPainter *painter);
    void setInkObserver(IInkObserver *observer) { m_observer = observer; }
    // Takes the layers over.
    void appendInkItems(const QList<InkItem *> &items);
    void insertInkItem(int index, InkItem *item);
    // Hands every layer to out, or deletes them when out is null.
    void clearInkItems(QList<InkItem *> *out);
    int layerCount() const { return m_inkItems.size(); }
    const QList<InkItem *> &layers() const { return m_inkItems; }
    // The graphic being drawn in the current layer; null between gestures.
    GraphicBasic *liveGraphic() const;

    void pointerPress(const QPointF &point, double pressure);
    void pointerMove(const QLineF &segment, double pressure);
    void pointerRelease();
    // The index of the layer in which a new graphic was selected, or -1.
    int selectPress(const QPointF &point);

    Q_INVOKABLE void inkTestAdd();
    Q_INVOKABLE void inkTestRemove();
    Q_INVOKABLE void inkTestCombine();
    Q_INVOKABLE void inkItemSelect(int index);
    Q_INVOKABLE void inkItemMove(int fromIndex, int toIndex);
    Q_INVOKABLE void cancelSelect();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void turnNinety(int multi, int vesselWidth, int vesselHeight);
    Q_INVOKABLE void toUndo(int itemIndex);
    Q_INVOKABLE void toRedo(int itemIndex);
    Q_INVOKABLE void toClear(int itemIndex);
    Q_INVOKABLE void selectMove(int itemIndex, double deX, double deY, int count);
    Q_INVOKABLE void selectRotation(int itemIndex, double mouseX, double mouseY, int count);
    Q_INVOKABLE void selectDiagResize(int itemIndex, bool isLeft, double deX, bool isTop, double deY, int count);
    Q_INVOKABLE void selectPoint1(int itemIndex, double deX, double deY, int count);
    Q_INVOKABLE void selectPoint2(int itemIndex, double deX, double deY, int count);
    Q_INVOKABLE void selectBorderWidth(int itemIndex, int width);
    Q_INVOKABLE void selectBorderColor(int itemIndex, QString color);
    Q_INVOKABLE void selectFillColor(int itemIndex, QString color);
    Q_INVOKABLE void selectSpin(int itemIndex, double rotation);
    Q_INVOKABLE void selectBorderCompleted(int itemIndex);
    Q_INVOKABLE void selectFillCompleted(int itemIndex);
    Q_INVOKABLE void selectSpinCompleted(int itemIndex);
    Q_INVOKABLE void selectLevelCompleted(int itemIndex);
    Q_INVOKABLE void selectLevel(int itemIndex, int newIndex);
    Q_INVOKABLE void selectCopyChanged(int itemIndex);
    Q_INVOKABLE void selectDelete(int itemIndex);
    Q_INVOKABLE void toCenter(int itemIndex, int row, int width, int height);
    Q_INVOKABLE void toSide(int itemIndex, int row, int width, int height);
    Q_INVOKABLE void toLeft(int itemIndex, int row, int width, int height);
    Q_INVOKABLE void toTop(int itemIndex, int row, int width, int height);
    Q_INVOKABLE void toRight(int itemIndex, int row, int width, int height);
    Q_INVOKABLE void toBottom(int itemIndex, int row, int width, int height);
    Q_INVOKABLE void toSelect(int itemIndex, int row);
    Q_INVOKABLE void toDelete(int itemIndex, int row);
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void updateAllCheckStatus();
    Q_INVOKABLE void updateOpacityHalf(int itemIndex, bool flag);
    Q_INVOKABLE void updateEditable(int itemIndex, bool flag);

signals:
    void graphicTypeChanged();
    void playingChanged();
    void draggingChanged();
    void inkItemsChanged();
    void currentItemChanged();
    void currentItemIndexChanged();
    void selectedItemChanged();
    void selectedItemIndexChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void linkageChanged();

private:
    // What the asked repaints since the last one need: the whole page, or the areas that
    // changed, the graphics just finished, the graphic a gesture edits and the area of the
    // growing graphic.
    struct PendingRepaint
    {
        bool full = false;
        QVector<QRectF> areas;
        QVector<const GraphicBasic *> committed;
        const GraphicBasic *edited = nullptr;
        QRectF editedBefore;
        QRectF live;
    };

    // The layer at index, or null when the index lies outside the list.
    InkItem *layerAt(int index) const;
    // The layer for an editing call: null while the player plays or for an index outside.
    InkItem *editLayer(int index) const;
    // Layers that take part in a gesture aimed at several layers.
    QList<int> takingPart() const;
    void repaint();
    void repaintIfAsked();
    // One undo or redo step of layer, repainting what its records touched.
    bool stepLayer(InkItem *layer, bool forward);
    void tell(int index);
    void setCurrent(InkItem *item, int index);
    void setSelected(InkItem *item, int index);
    // Lets the surface get ready for a gesture on the selected graphic.
    void prepareSelectedEdit();
    void linkedStep(bool forward);

    DragRectangle m_dragRectangle;
    DragLine m_dragLine;
    DragGraphicBar m_dragGraphicBar;
    int m_repaintCounter = 0;
    int m_graphicType = 1;
    bool m_dragging = false;
    MenuEraser m_menuEraser;
    MenuPen m_menuPen;
    MenuShape m_menuShape;
    MenuMosaic m_menuMosaic;
    InkPlayer m_inkPlayer;
    QList<InkItem *> m_inkItems;
    InkItem *m_currentItem = nullptr;
    int m_currentItemIndex = -1;
    InkItem *m_selectedItem = nullptr;
    int m_selectedItemIndex = -1;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
    bool m_linkage = false;
    IInkPainter *m_painter = nullptr;
    IInkObserver *m_observer = nullptr;
    int m_groupCounter = 0;
    PendingRepaint m_pending;
};
