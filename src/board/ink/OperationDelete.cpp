#include "board/ink/OperationDelete.h"

#include <QDebug>

bool OperationDelete::takeOut(bool silent)
{
    if (!m_trash || !graphicAt(m_graphicIndex)) {
        qWarning() << "Operation delete: row" << m_graphicIndex << "outside the list of"
                   << (m_graphics ? m_graphics->size() : 0);
        return false;
    }
    beginRemove(silent, m_graphicIndex);
    m_graphic = m_graphics->takeAt(m_graphicIndex);
    endRemove(silent);
    m_trash->append(m_graphic);
    return true;
}

bool OperationDelete::replay()
{
    return takeOut(true);
}

void OperationDelete::redo(bool silent)
{
    takeOut(silent);
}

void OperationDelete::undo(bool silent)
{
    if (!m_graphics || !m_trash || m_trash->isEmpty())
        return;
    if (m_graphicIndex < 0 || m_graphicIndex > m_graphics->size()) {
        qWarning() << "Operation delete: row" << m_graphicIndex << "outside the list of" << m_graphics->size();
        return;
    }
    GraphicBasic *graphic = m_graphic ? m_graphic : m_trash->last();
    if (!m_trash->removeOne(graphic)) {
        qWarning() << "Operation delete: its graphic is not in the trash";
        return;
    }
    m_graphic = graphic;
    beginInsert(silent, m_graphicIndex);
    m_graphics->insert(m_graphicIndex, graphic);
    endInsert(silent);
}

QVector<const GraphicBasic *> OperationDelete::touched(bool undoing) const
{
    const GraphicBasic *trashed = m_graphic ? m_graphic : (m_trash && !m_trash->isEmpty() ? m_trash->last() : nullptr);
    const GraphicBasic *graphic = undoing ? trashed : graphicAt(m_graphicIndex);
    return graphic ? QVector<const GraphicBasic *> {graphic} : QVector<const GraphicBasic *> {};
}

void OperationDelete::pushed()
{
    if (!m_graphic && m_trash && !m_trash->isEmpty())
        m_graphic = m_trash->last();
}

void OperationDelete::rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                             GraphicList *trash)
{
    setLists(graphics, model, trash);
    m_graphicIndex += indexShift;
    m_number += numberShift;
}
