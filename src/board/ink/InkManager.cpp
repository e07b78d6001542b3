#include "board/ink/InkManager.h"

#include "board/graphics/GraphicPaint.h"
#include "board/ink/IInkObserver.h"
#include "board/ink/IInkPainter.h"
#include "board/ink/InkItem.h"

#include <utility>

InkManager::InkManager(QObject *parent)
    : QObject(parent)
{
}

InkManager::~InkManager()
{
    m_painter = nullptr;
    m_inkPlayer.setPainter(nullptr, nullptr);
    clearInkItems(nullptr);
}

// --- properties ---

void InkManager::setGraphicType(int graphicType)
{
    m_graphicType = graphicType;
    emit graphicTypeChanged();
}

void InkManager::setDragging(bool dragging)
{
    m_dragging = dragging;
    emit draggingChanged();
}

void InkManager::setLinkage(bool linkage)
{
    m_linkage = linkage;
    emit linkageChanged();
}

QVariantList InkManager::inkItemList() const
{
    QVariantList list;
    for (InkItem *item : m_inkItems)
        list.append(QVariant::fromValue(item));
    return list;
}

GraphicBasic *InkManager::liveGraphic() const
{
    return m_currentItem ? m_currentItem->drawingGraphic() : nullptr;
}

// --- repaint ---

void InkManager::requestRepaint()
{
    ++m_repaintCounter;
    m_pending.full = true;
}

void InkManager::requestLiveRepaint(const QRectF &area)
{
    ++m_repaintCounter;
    m_pending.live |= area;
}

void InkManager::requestCommitRepaint(const GraphicBasic *graphic)
{
    ++m_repaintCounter;
    if (graphic)
        m_pending.committed.append(graphic);
}

void InkManager::requestAreaRepaint(const QRectF &area)
{
    ++m_repaintCounter;
    if (!area.isEmpty())
        m_pending.areas.append(area);
}

void InkManager::requestEditRepaint(const GraphicBasic *graphic, const QRectF &before)
{
    ++m_repaintCounter;
    if (!graphic)
        return;
    if (m_pending.edited && m_pending.edited != graphic) {
        // Two graphics edited before one repaint: the first one's change is an area like any.
        m_pending.areas << m_pending.editedBefore << paintedArea(m_pending.edited);
        m_pending.edited = nullptr;
    }
    if (!m_pending.edited) {
        m_pending.edited = graphic;
        m_pending.editedBefore = before;
    } else {
        m_pending.editedBefore |= before;
    }
}

void InkManager::repaint()
{
    const PendingRepaint pending = std::exchange(m_pending, PendingRepaint());
    m_repaintCounter = 0;
    if (!m_painter)
        return;
    if (pending.full) {
        m_painter->update();
        return;
    }
    for (const GraphicBasic *graphic : pending.committed)
        m_painter->updateCommitted(graphic);
    if (!pending.areas.isEmpty())
        m_painter->updateAreas(pending.areas);
    if (pending.edited)
        m_painter->updateEdited(pending.edited, pending.editedBefore);
    if (!pending.live.isEmpty())
        m_painter->updateLive(pending.live);
}

void InkManager::repaintIfAsked()
{
    if (m_repaintCounter > 0)
        repaint();
}

void InkManager::tell(int index)
{
    if (m_observer)
        m_observer->inkEdited(index);
}

void InkManager::setPainter(IInkPainter *painter)
{
    m_painter = painter;
    // A new surface paints everything at first: what was asked before it is moot.
    m_pending = PendingRepaint();
    m_repaintCounter = 0;
    m_inkPlayer.setPainter(painter, &m_inkItems);
}

// --- layers ---

InkItem *InkManager::layerAt(int index) const
{
    return index >= 0 && index < m_inkItems.size() ? m_inkItems.at(index) : nullptr;
}

InkItem *InkManager::editLayer(int index) const
{
    return playing() ? nullptr : layerAt(index);
}

void InkManager::setCurrent(InkItem *item, int index)
{
    if (m_currentItem != item) {
        m_currentItem = item;
        emit currentItemChanged();
    }
    if (m_currentItemIndex != index) {
        m_currentItemIndex = index;
        emit currentItemIndexChanged();
    }
}

void InkManager::setSelected(InkItem *item, int index)
{
    m_selectedItem = item;
    emit selectedItemChanged();
    m_selectedItemIndex = index;
    emit selectedItemIndexChanged();
}

void InkManager::prepareSelectedEdit()
{
    if (m_painter && m_selectedItem && m_selectedItem->selectedGraphic())
        m_painter->prepareEdit(m_selectedItem->selectedGraphic());
}

void InkManager::appendInkItems(const QList<InkItem *> &items)
{
    if (items.isEmpty())
        return;
    const bool hadNone = m_inkItems.isEmpty();
    for (InkItem *item : items) {
        item->setParent(this);
        m_inkItems.append(item);
    }
    emit inkItemsChanged();
    if (hadNone) {
        m_currentItem = m_inkItems.first();
        m_currentItemIndex = 0;
        emit currentItemChanged();
        emit currentItemIndexChanged();
    }
    requestRepaint();
    repaint();
    updateAllCheckStatus();
}

void InkManager::insertInkItem(int index, InkItem *item)
{
    if (!item)
        return;
    index = qBound(0, index, m_inkItems.size());
    item->setParent(this);
    m_inkItems.insert(index, item);
    emit inkItemsChanged();
    if (m_inkItems.size() == 1) {
        setCurrent(item, 0);
    } else if (index == m_currentItemIndex) {
        m_currentItem = item;
        emit currentItemChanged();
    } else if (index < m_currentItemIndex) {
        m_currentItemIndex += 1;
        emit currentItemIndexChanged();
    }
    if (item->graphicCount() > 0) {
        requestRepaint();
        repaint();
    }
    updateAllCheckStatus();
}

void InkManager::clearInkItems(QList<InkItem *> *out)
{
    for (InkItem *item : qAsConst(m_inkItems)) {
        if (out) {
            item->setParent(nullptr);
            out->append(item);
        } else {
            delete item;
        }
    }
    m_inkItems.clear();
    emit inkItemsChanged();
    setCurrent(nullptr, -1);
    if (m_selectedItem || m_selectedItemIndex != -1) {
        const bool itemChanged = m_selectedItem != nullptr;
        const bool indexChanged = m_selectedItemIndex != -1;
        m_selectedItem = nullptr;
        m_selectedItemIndex = -1;
        if (itemChanged)
            emit selectedItemChanged();
        if (indexChanged)
            emit selectedItemIndexChanged();
    }
    if (m_anyChildChecked) {
        m_anyChildChecked = false;
        emit anyChildCheckedChanged();
    }
    if (m_allChildrenChecked) {
        m_allChildrenChecked = false;
        emit allChildrenCheckedChanged();
    }
    m_groupCounter = 0;
    requestRepaint();
    repaint();
}

QList<int> InkManager::takingPart() const
{
    QList<int> out;
    for (int i = 0; i < m_inkItems.size(); ++i) {
        if (i == m_currentItemIndex || m_inkItems.at(i)->editable())
            out.append(i);
    }
    return out;
}

// --- pointer input ---

void InkManager::pointerPress(const QPointF &point, double pressure)
{
    if (!m_currentItem)
        return;
    if (m_menuEraser.isEraser()) {
        for (int i : takingPart())
            m_inkItems.at(i)->drawPress(point, pressure, this, &m_menuEraser, &m_menuPen, &m_menuShape, &m_menuMosaic);
    } else {
        m_currentItem->drawPress(point, pressure, this, &m_menuEraser, &m_menuPen, &m_menuShape, &m_menuMosaic);
    }
    repaintIfAsked();
}

void InkManager::pointerMove(const QLineF &segment, double pressure)
{
    if (!m_currentItem)
        return;
    if (m_menuEraser.isEraser()) {
        for (int i : takingPart())
            m_inkItems.at(i)->drawMove(segment, pressure, &m_menuEraser, this);
    } else {
        m_currentItem->drawMove(segment, pressure, &m_menuEraser, this);
    }
    repaintIfAsked();
}

void InkManager::pointerRelease()
{
    if (!m_currentItem)
        return;
    if (m_menuEraser.isEraser()) {
        const QList<int> layers = takingPart();
        // Only a gesture over several layers links its records; one layer alone takes group 0
        // so that its undo never takes another layer's record with it.
        int group = 0;
        if (layers.size() > 1)
            group = ++m_groupCounter;
        for (int i : layers) {
            if (m_inkItems.at(i)->drawRelease(this, &m_menuShape, &m_menuEraser, group))
                tell(i);
        }
    } else if (m_currentItem->drawRelease(this, &m_menuShape, &m_menuEraser, 0)) {
        tell(m_currentItemIndex);
    }
    repaintIfAsked();
}

int InkManager::selectPress(const QPointF &point)
{
    int result = -1;
    if (!playing()) {
        bool found = false;
        for (int i = 0; i < m_inkItems.size(); ++i) {
            InkItem *layer = m_inkItems.at(i);
            if (layer->completePendingEdits(this))
                tell(i);
            if (found || (i != m_currentItemIndex && !layer->editable())) {
                layer->setSelectedIndex(-1);
                continue;
            }
            if (layer->selection().hitTest(point, this) >= 0)
                result = i;
            if (layer->selectedIndex() >= 0) {
                setSelected(layer, i);
                found = true;
            }
        }
        repaintIfAsked();
        prepareSelectedEdit();
    }
    bool any = false;
    for (InkItem *layer : qAsConst(m_inkItems))
        any = any || layer->selectedIndex() >= 0;
    if (!any)
        setSelected(nullptr, -1);
    return result;
}

// --- layer list ---

void InkManager::inkTestAdd()
{
    insertInkItem(m_inkItems.size(), new InkItem);
}

void InkManager::inkTestRemove()
{
    bool removed = false;
    for (int i = 0; i < m_inkItems.size();) {
        InkItem *layer = m_inkItems.at(i);
        if (!layer->checked()) {
            ++i;
            continue;
        }
        m_inkItems.removeAt(i);
        removed = true;
        if (layer == m_selectedItem)
            cancelSelect();
        if (layer == m_currentItem) {
            if (m_inkItems.isEmpty())
                setCurrent(nullptr, -1);
            else if (i > 0)
                setCurrent(m_inkItems.at(i - 1), i - 1);
            else
                setCurrent(m_inkItems.first(), 0);
        } else if (i < m_currentItemIndex) {
            m_currentItemIndex -= 1;
            emit currentItemIndexChanged();
        }
        delete layer;
    }
    if (!removed)
        return;
    emit inkItemsChanged();
    requestRepaint();
    repaint();
    updateAllCheckStatus();
}

void InkManager::inkTestCombine()
{
    InkItem *target = m_currentItem && m_currentItem->checked() ? m_currentItem : nullptr;
    for (int i = 0; !target && i < m_inkItems.size(); ++i) {
        if (m_inkItems.at(i)->checked())
            target = m_inkItems.at(i);
    }
    if (!target)
        return;
    for (InkItem *layer : qAsConst(m_inkItems))
        layer->completePendingEdits(this);
    QList<InkItem *> merged;
    for (int i = 0; i < m_inkItems.size();) {
        InkItem *layer = m_inkItems.at(i);
        if (layer != target && layer->checked()) {
            merged.append(layer);
            m_inkItems.removeAt(i);
        } else {
            ++i;
        }
    }

    int indexShift = target->graphicCount();
    int numberShift = target->counter();
    for (InkItem *layer : qAsConst(merged)) {
        // The merged layer's records move to the target with their graphics, and so does its
        // trash: its Delete and undone Add records bring graphics back from the target's trash.
        std::vector<std::unique_ptr<OperationBasic>> records = layer->takeUndoStack();
        for (auto &record : records) {
            record->rebind(indexShift, numberShift, &target->graphics(), target->model(), &target->trash());
            target->pushOperation(std::move(record));
        }
        layer->dropRedo();
        const int moved = layer->graphicCount();
        target->graphics().append(layer->graphics());
        target->trash().append(layer->trash());
        layer->graphics().clear();
        layer->trash().clear();
        indexShift += moved;
        numberShift += layer->counter();
        layer->clear();
        if (layer == m_currentItem)
            m_currentItem = nullptr;
        delete layer;
    }
    target->model()->beginResetModel();
    target->model()->endResetModel();
    cancelSelect();
    if (!m_currentItem) {
        // The current layer was merged away: the target takes its place.
        m_currentItem = target;
        emit currentItemChanged();
    }
    const int row = m_inkItems.indexOf(m_currentItem);
    if (row != m_currentItemIndex) {
        m_currentItemIndex = row;
        emit currentItemIndexChanged();
    }
    emit inkItemsChanged();
    requestRepaint();
    repaint();
    updateAllCheckStatus();
}

void InkManager::inkItemSelect(int index)
{
    InkItem *layer = layerAt(index);
    if (!layer || index == m_currentItemIndex)
        return;
    // A half-opacity layer shows at full opacity while it is current: the page looks different
    // when such a layer becomes or stops being current.
    const bool looksDifferent = layer->opacityHalf() || (m_currentItem && m_currentItem->opacityHalf());
    if (m_currentItem)
        m_currentItem->setSelectedIndex(-1);
    m_currentItem = layer;
    m_currentItemIndex = index;
    emit currentItemChanged();
    emit currentItemIndexChanged();
    if (looksDifferent) {
        requestRepaint();
        repaint();
    }
}

void InkManager::inkItemMove(int fromIndex, int toIndex)
{
    if (!layerAt(fromIndex) || !layerAt(toIndex) || fromIndex == toIndex)
        return;
    InkItem *moved = m_inkItems.at(fromIndex);
    m_inkItems.move(fromIndex, toIndex);
    emit inkItemsChanged();
    const int row = m_inkItems.indexOf(m_currentItem);
    if (row != m_currentItemIndex) {
        m_currentItemIndex = row;
        emit currentItemIndexChanged();
    }
    if (moved->graphicCount() > 0) {
        requestRepaint();
        repaint();
    }
}

void InkManager::cancelSelect()
{
    for (InkItem *layer : qAsConst(m_inkItems))
        layer->setSelectedIndex(-1);
    if (m_selectedItemIndex != -1) {
        m_selectedItemIndex = -1;
        emit selectedItemIndexChanged();
    }
    if (m_selectedItem) {
        m_selectedItem = nullptr;
        emit selectedItemChanged();
    }
}

// --- undo, redo, clear ---

bool InkManager::stepLayer(InkItem *layer, bool forward)
{
    const InkItem::RecordStack &stack = forward ? layer->redoStack() : layer->undoStack();
    if (stack.empty())
        return false;
    const OperationBasic &record = *stack.back();
    const QVector<const GraphicBasic *> touched = record.touched(!forward);
    const QRectF changed = record.changedArea();
    QRectF before;
    for (const GraphicBasic *graphic : touched)
        before |= paintedArea(graphic);
    if (!(forward ? layer->redo(false) : layer->undo(false)))
        return false;
    if (touched.size() == 1 && changed.isEmpty()) {
        // One graphic changed: the surface repaints it as a step of an edit of it, so that
        // undoing and redoing what a gesture did costs what a step of the gesture costs.
        requestEditRepaint(touched.first(), before);
        return true;
    }
    QRectF area = before | changed;
    for (const GraphicBasic *graphic : touched)
        area |= paintedArea(graphic);
    requestAreaRepaint(area);
    return true;
}

void InkManager::linkedStep(bool forward)
{
    if (!m_currentItem || playing() || m_currentItem->drawingGraphic())
        return;
    if (!stepLayer(m_currentItem, forward))
        return;
    tell(m_currentItemIndex);
    const int group = forward ? m_currentItem->undoTopGroup() : m_currentItem->redoTopGroup();
    if (group > 0) {
        for (int i = 0; i < m_inkItems.size(); ++i) {
            InkItem *layer = m_inkItems.at(i);
            if (layer == m_currentItem || !layer->editable())
                continue;
            const int top = forward ? layer->redoTopGroup() : layer->undoTopGroup();
            if (top != group)
                continue;
            if (stepLayer(layer, forward))
                tell(i);
        }
    }
    repaint();
}

void InkManager::undo()
{
    linkedStep(false);
}

void InkManager::redo()
{
    linkedStep(true);
}

void InkManager::clear()
{
    if (playing())
        return;
    bool any = false;
    for (int i = 0; i < m_inkItems.size(); ++i) {
        if (m_inkItems.at(i)->clear()) {
            tell(i);
            any = true;
        }
    }
    if (any) {
        requestRepaint();
        repaint();
    }
}

void InkManager::turnNinety(int multi, int vesselWidth, int vesselHeight)
{
    if (playing())
        return;
    bool any = false;
    for (int i = 0; i < m_inkItems.size(); ++i) {
        if (m_inkItems.at(i)->turnNinety(multi, vesselWidth, vesselHeight)) {
            tell(i);
            any = true;
        }
    }
    if (any) {
        requestRepaint();
        repaint();
    }
}

void InkManager::toUndo(int itemIndex)
{
    InkItem *layer = editLayer(itemIndex);
    if (!layer || layer->drawingGraphic())
        return;
    const bool stepped = stepLayer(layer, false);
    layer->setSelectedIndex(-1);
    if (stepped) {
        repaint();
        tell(itemIndex);
    }
}

void InkManager::toRedo(int itemIndex)
{
    InkItem *layer = editLayer(itemIndex);
    if (!layer || layer->drawingGraphic())
        return;
    const bool stepped = stepLayer(layer, true);
    layer->setSelectedIndex(-1);
    if (stepped) {
        repaint();
        tell(itemIndex);
    }
}

void InkManager::toClear(int itemIndex)
{
    InkItem *layer = editLayer(itemIndex);
    if (!layer)
        return;
    const bool held = layer->clear();
    layer->setSelectedIndex(-1);
    if (!held)
        return;
    if (itemIndex == m_selectedItemIndex)
        setSelected(nullptr, -1);
    requestRepaint();
    repaint();
    tell(itemIndex);
}

// --- selection editing ---

void InkManager::selectMove(int itemIndex, double deX, double deY, int count)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->motion().selectMove(deX, deY, count, this))
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectRotation(int itemIndex, double mouseX, double mouseY, int count)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->rotation().selectRotation(mouseX, mouseY, count, this))
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectDiagResize(int itemIndex, bool isLeft, double deX, bool isTop, double deY, int count)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->motion().selectDiagResize(isLeft, deX, isTop, deY, count, this))
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectPoint1(int itemIndex, double deX, double deY, int count)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->endpoint().selectPoint1(deX, deY, count, this))
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectPoint2(int itemIndex, double deX, double deY, int count)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->endpoint().selectPoint2(deX, deY, count, this))
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectBorderWidth(int itemIndex, int width)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        layer->border().selectBorderWidth(width, this);
        repaintIfAsked();
    }
}

void InkManager::selectBorderColor(int itemIndex, QString color)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        layer->border().selectBorderColor(color, this);
        repaintIfAsked();
    }
}

void InkManager::selectFillColor(int itemIndex, QString color)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        layer->fill().selectFillColor(color, this);
        repaintIfAsked();
    }
}

void InkManager::selectSpin(int itemIndex, double rotation)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        layer->rotation().selectSpin(rotation, this);
        repaintIfAsked();
    }
}

void InkManager::selectBorderCompleted(int itemIndex)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->border().selectBorderCompleted(this))
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectFillCompleted(int itemIndex)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->fill().selectFillCompleted())
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectSpinCompleted(int itemIndex)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->rotation().selectSpinCompleted())
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectLevelCompleted(int itemIndex)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        if (layer->level().selectLevelCompleted())
            tell(itemIndex);
        repaintIfAsked();
    }
}

void InkManager::selectLevel(int itemIndex, int newIndex)
{
    if (InkItem *layer = editLayer(itemIndex)) {
        layer->level().selectLevel(newIndex, this);
        repaintIfAsked();
    }
}

void InkManager::selectCopyChanged(int itemIndex)
{
    if (InkItem *layer = editLayer(itemIndex))
        layer->selection().toggleCopy(this);
}

void InkManager::selectDelete(int itemIndex)
{
    InkItem *layer = editLayer(itemIndex);
    if (!layer || !layer->selection().deleteSelected(this))
        return;
    setSelected(nullptr, -1);
    tell(itemIndex);
    repaintIfAsked();
}

#define KESTRANEL_ALIGNMENT(name)                                                                                     \
    void InkManager::name(int itemIndex, int row, int width, int height)                                             \
    {                                                                                                                 \
        InkItem *layer = editLayer(itemIndex);                                                                        \
        if (!layer || !layer->location().name(row, width, height, this))                                              \
            return;                                                                                                   \
        tell(itemIndex);                                                                                              \
        repaintIfAsked();                                                                                             \
    }

KESTRANEL_ALIGNMENT(toCenter)
KESTRANEL_ALIGNMENT(toSide)
KESTRANEL_ALIGNMENT(toLeft)
KESTRANEL_ALIGNMENT(toTop)
KESTRANEL_ALIGNMENT(toRight)
KESTRANEL_ALIGNMENT(toBottom)

#undef KESTRANEL_ALIGNMENT

void InkManager::toSelect(int itemIndex, int row)
{
    if (playing() || !layerAt(itemIndex))
        return;
    for (int i = 0; i < m_inkItems.size(); ++i) {
        InkItem *layer = m_inkItems.at(i);
        if (layer->completePendingEdits(this))
            tell(i);
        if (i != m_currentItemIndex && !layer->editable())
            layer->setSelectedIndex(-1);
    }
    m_inkItems.at(itemIndex)->selection().selectRow(row, this);
    setSelected(m_inkItems.at(itemIndex), itemIndex);
    repaintIfAsked();
    prepareSelectedEdit();
}

void InkManager::toDelete(int itemIndex, int row)
{
    InkItem *layer = editLayer(itemIndex);
    if (!layer)
        return;
    const bool wasSelected = row == layer->selectedIndex();
    if (!layer->selection().deleteRow(row, this))
        return;
    if (wasSelected)
        setSelected(nullptr, -1);
    tell(itemIndex);
    repaintIfAsked();
}

// --- checks and display flags ---

void InkManager::updateAllCheck()
{
    if (m_allChildrenChecked) {
        m_allChildrenChecked = false;
        emit allChildrenCheckedChanged();
        m_anyChildChecked = false;
        emit anyChildCheckedChanged();
        for (InkItem *layer : qAsConst(m_inkItems)) {
            if (layer->checked())
                layer->setChecked(false);
        }
    } else {
        m_allChildrenChecked = true;
        emit allChildrenCheckedChanged();
        m_anyChildChecked = true;
        emit anyChildCheckedChanged();
        for (InkItem *layer : qAsConst(m_inkItems)) {
            if (!layer->checked())
                layer->setChecked(true);
        }
    }
}

void InkManager::updateAllCheckStatus()
{
    bool all = !m_inkItems.isEmpty();
    bool any = false;
    for (InkItem *layer : qAsConst(m_inkItems)) {
        all = all && layer->checked();
        any = any || layer->checked();
    }
    if (all != m_allChildrenChecked) {
        m_allChildrenChecked = all;
        emit allChildrenCheckedChanged();
    }
    if (any != m_anyChildChecked) {
        m_anyChildChecked = any;
        emit anyChildCheckedChanged();
    }
}

void InkManager::updateOpacityHalf(int itemIndex, bool flag)
{
    InkItem *target = layerAt(itemIndex);
    if (!target)
        return;
    if (m_linkage) {
        for (InkItem *layer : qAsConst(m_inkItems)) {
            if (layer != target && layer->checked())
                layer->setOpacityHalf(flag);
        }
    }
    target->setOpacityHalf(flag);
    requestRepaint();
    repaint();
}

void InkManager::updateEditable(int itemIndex, bool flag)
{
    InkItem *target = layerAt(itemIndex);
    if (!target)
        return;
    if (m_linkage) {
        for (InkItem *layer : qAsConst(m_inkItems)) {
            if (layer != target && layer->checked())
                layer->setEditable(flag);
        }
    }
    target->setEditable(flag);
}
