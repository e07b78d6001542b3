#include "board/ink/OperationBasic.h"

OperationBasic::OperationBasic(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : m_graphics(graphics)
    , m_model(model)
    , m_trash(trash)
{
}

void OperationBasic::turnNinety(int, int, int) {}

void OperationBasic::setIndexAndExtra(int index, int extra)
{
    m_graphicIndex = index;
    m_extra = extra;
}

void OperationBasic::applyHead(const OperationHead &head)
{
    m_number = head.number;
    m_graphicIndex = head.graphicIndex;
    m_extra = head.extra;
}

OperationHead OperationBasic::head() const
{
    OperationHead head;
    head.kind = kind();
    head.number = m_number;
    head.graphicIndex = m_graphicIndex;
    head.extra = m_extra;
    return head;
}

GraphicBasic *OperationBasic::graphicAt(int row) const
{
    if (!m_graphics || row < 0 || row >= m_graphics->size())
        return nullptr;
    return m_graphics->at(row);
}

void OperationBasic::setLists(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
{
    m_graphics = graphics;
    m_model = model;
    m_trash = trash;
}

void OperationBasic::beginInsert(bool silent, int row)
{
    if (!silent && m_model)
        m_model->beginInsertRows(QModelIndex(), row, row);
}

void OperationBasic::endInsert(bool silent)
{
    if (!silent && m_model)
        m_model->endInsertRows();
}

void OperationBasic::beginRemove(bool silent, int row)
{
    if (!silent && m_model)
        m_model->beginRemoveRows(QModelIndex(), row, row);
}

void OperationBasic::endRemove(bool silent)
{
    if (!silent && m_model)
        m_model->endRemoveRows();
}

void OperationBasic::rowChanged(bool silent, int row)
{
    if (!silent && m_model)
        m_model->rowChanged(row);
}
