#include "board/ink/OperationLevel.h"

#include <QDebug>

bool OperationLevel::fits() const
{
    if (graphicAt(m_graphicIndex) && graphicAt(m_extra))
        return true;
    qWarning() << "Operation level: rows" << m_graphicIndex << m_extra << "outside the list of"
               << (m_graphics ? m_graphics->size() : 0);
    return false;
}

void OperationLevel::move(int from, int to, bool silent)
{
    beginRemove(silent, from);
    GraphicBasic *graphic = m_graphics->takeAt(from);
    endRemove(silent);
    beginInsert(silent, to);
    m_graphics->insert(to, graphic);
    endInsert(silent);
}

bool OperationLevel::replay()
{
    if (!fits())
        return false;
    move(m_graphicIndex, m_extra, true);
    return true;
}

void OperationLevel::redo(bool silent)
{
    if (fits())
        move(m_graphicIndex, m_extra, silent);
}

void OperationLevel::undo(bool silent)
{
    if (fits())
        move(m_extra, m_graphicIndex, silent);
}

QVector<const GraphicBasic *> OperationLevel::touched(bool undoing) const
{
    // The moved graphic: only where it overlaps others does its new place in the order show.
    const GraphicBasic *graphic = graphicAt(undoing ? m_extra : m_graphicIndex);
    return graphic ? QVector<const GraphicBasic *> {graphic} : QVector<const GraphicBasic *> {};
}

void OperationLevel::rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                            GraphicList *trash)
{
    setLists(graphics, model, trash);
    m_graphicIndex += indexShift;
    m_extra += indexShift;
    m_number += numberShift;
}
