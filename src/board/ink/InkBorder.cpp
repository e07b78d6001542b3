#include "board/ink/InkBorder.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/InkColor.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"
#include "board/ink/OperationBasicEdit.h"

#include <QDebug>

GraphicBasic *InkBorder::open()
{
    GraphicBasic *graphic = m_ink->selectedGraphic();
    if (!graphic || m_ink->selectedIndex() < 0)
        return nullptr;
    if (m_borderRow < 0)
        m_borderRow = m_ink->selectedIndex();
    return graphic;
}

void InkBorder::selectBorderColor(const QString &color, IInkManager *manager)
{
    GraphicBasic *graphic = open();
    if (!graphic)
        return;
    const QRectF before = paintedArea(graphic);
    graphic->setPen(graphic->width(), colorFromText(color));
    manager->dragGraphicBar()->setBorderColor(color);
    if (graphic->graphicType == GraphicTypePen)
        manager->menuPen()->setPenColor(color);
    else
        manager->menuShape()->setBorderColor(color);
    manager->requestEditRepaint(graphic, before);
}

void InkBorder::selectBorderWidth(int width, IInkManager *manager)
{
    GraphicBasic *graphic = open();
    if (!graphic)
        return;
    const QRectF before = paintedArea(graphic);
    graphic->setPen(width, graphic->color());
    manager->dragGraphicBar()->setBorderWidth(width);
    if (graphic->graphicType == GraphicTypePen)
        manager->menuPen()->setPenSize(width);
    else
        manager->menuShape()->setBorderWidth(width);
    manager->requestEditRepaint(graphic, before);
}

bool InkBorder::selectBorderCompleted(IInkManager *manager)
{
    if (m_borderRow < 0)
        return false;
    const int row = m_borderRow;
    m_borderRow = -1;
    if (row >= m_ink->graphicCount())
        return false;
    GraphicBasic *graphic = m_ink->graphics().at(row);
    bool pushed = false;
    // endPen gives true when the pen came back to what it was; a mosaic has no pen.
    if (graphic->kind() != KindMosaic && !graphic->endPen(true)) {
        auto record = std::make_unique<OperationEditPen>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
        record->setIndex(row);
        record->setPen(graphic->width(), graphic->color());
        m_ink->pushOperation(std::move(record));
        pushed = true;
    }
    if (auto *line = dynamic_cast<GraphicCommonLine *>(m_ink->selectedGraphic())) {
        const QLineF ends = line->line();
        manager->dragLine()->show(ends.x1(), ends.y1(), ends.x2(), ends.y2(), line->width(), line->graphicType);
        rowChanged(row);
    }
    qCDebug(lcBoard) << "SelectBorderCompleted" << colorText(graphic->color());
    return pushed;
}
