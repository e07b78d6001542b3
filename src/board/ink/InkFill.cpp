#include "board/ink/InkFill.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicBasicRectangle.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/InkColor.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/MenuShape.h"
#include "board/ink/OperationBasicEdit.h"

#include <QDebug>

void InkFill::selectFillColor(const QString &color, IInkManager *manager)
{
    GraphicBasic *graphic = m_ink->selectedGraphic();
    if (!graphic || m_ink->selectedIndex() < 0)
        return;
    if (m_fillRow < 0)
        m_fillRow = m_ink->selectedIndex();
    const QRectF before = paintedArea(graphic);
    // Only a shape of the rectangle family has an inside; the bar and the menu still take the
    // colour for the next shape.
    if (graphic->kind() == KindRectangle)
        static_cast<GraphicBasicRectangle *>(graphic)->setFill(colorFromText(color));
    manager->dragGraphicBar()->setFillColor(color);
    manager->menuShape()->setFillColor(color);
    manager->requestEditRepaint(graphic, before);
}

bool InkFill::selectFillCompleted()
{
    if (m_fillRow < 0)
        return false;
    const int row = m_fillRow;
    m_fillRow = -1;
    if (row >= m_ink->graphicCount() || m_ink->graphics().at(row)->kind() != KindRectangle)
        return false;
    auto *shape = static_cast<GraphicBasicRectangle *>(m_ink->graphics().at(row));
    // endFill gives true when the fill came back to what it was.
    if (shape->endFill(true))
        return false;
    auto record = std::make_unique<OperationEditFill>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    record->setFill(shape->fillColor());
    m_ink->pushOperation(std::move(record));
    qCDebug(lcBoard) << "SelectFillCompleted" << colorText(shape->fillColor());
    return true;
}
