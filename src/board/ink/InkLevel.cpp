#include "board/ink/InkLevel.h"

#include "board/graphics/GraphicPaint.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationLevel.h"

void InkLevel::selectLevel(int newIndex, IInkManager *manager)
{
    const int selected = m_ink->selectedIndex();
    GraphicList &graphics = m_ink->graphics();
    if (selected < 0 || selected >= graphics.size() || newIndex < 0 || newIndex >= graphics.size())
        return;
    if (m_fromRow < 0)
        m_fromRow = selected;
    if (newIndex != selected) {
        GraphicListModel *model = m_ink->model();
        model->beginRemoveRows(QModelIndex(), selected, selected);
        GraphicBasic *graphic = graphics.takeAt(selected);
        model->endRemoveRows();
        model->beginInsertRows(QModelIndex(), newIndex, newIndex);
        graphics.insert(newIndex, graphic);
        model->endInsertRows();
        m_ink->setSelectedIndex(newIndex);
    }
    m_toRow = newIndex;
    // Only where the graphic stands in the painting order changed: a step of an edit of it.
    manager->requestEditRepaint(graphics.at(newIndex), paintedArea(graphics.at(newIndex)));
}

bool InkLevel::selectLevelCompleted()
{
    if (m_fromRow < 0)
        return false;
    const int from = m_fromRow;
    const int to = m_toRow;
    m_fromRow = -1;
    m_toRow = -1;
    if (from == to)
        return false;
    auto record = std::make_unique<OperationLevel>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndexAndExtra(from, to);
    m_ink->pushOperation(std::move(record));
    return true;
}
