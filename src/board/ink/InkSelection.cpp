#include "board/ink/InkSelection.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/InkColor.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationDelete.h"

#include <QDebug>

#include <limits>

int InkSelection::hitTest(const QPointF &point, IInkManager *manager)
{
    const GraphicList &graphics = m_ink->graphics();
    for (int row = graphics.size() - 1; row >= 0; --row) {
        GraphicBasic *graphic = graphics.at(row);
        if (!graphic->contains(point))
            continue;
        const bool again = row == m_ink->selectedIndex() && graphic == m_ink->selectedGraphic();
        m_ink->setSelectedGraphic(graphic);
        m_ink->setSelectedIndex(row);
        showSelection(false, manager);
        return again ? -1 : row;
    }
    m_ink->setSelectedIndex(-1);
    return -1;
}

void InkSelection::selectRow(int row, IInkManager *manager)
{
    if (row == m_ink->selectedIndex() || row < 0 || row >= m_ink->graphicCount())
        return;
    m_ink->setSelectedIndex(row);
    m_ink->setSelectedGraphic(m_ink->graphics().at(row));
    showSelection(false, manager);
}

void InkSelection::showSelection(bool boxFromOverlay, IInkManager *manager)
{
    GraphicBasic *graphic = m_ink->selectedGraphic();
    if (!graphic)
        return;
    DragRectangle *box = manager->dragRectangle();
    DragLine *frame = manager->dragLine();
    DragGraphicBar *bar = manager->dragGraphicBar();
    const double noRotation = std::numeric_limits<double>::quiet_NaN();

    switch (graphic->kind()) {
    case KindRectangle: {
        auto *shape = static_cast<GraphicCommonRectangle *>(graphic);
        const QRectF rect = shape->rect();
        frame->hide();
        box->setBoxMode(boxFromOverlay);
        box->show(rect.x(), rect.y(), rect.width(), rect.height(), shape->rotation(), true);
        if (!boxFromOverlay)
            box->setOuterBox(shape->boundX, shape->boundY, shape->boundWidth, shape->boundHeight);
        bar->show(true, true);
        bar->locationRectangle(box->x(), box->y(), box->width(), box->height(), box->rotation());
        bar->setBorderWidth(shape->width());
        bar->setBorderColor(colorText(shape->color()));
        bar->setFillColor(colorText(shape->fillColor()));
        qCDebug(lcBoard) << "drag bf:" << bar->borderColor() << bar->fillColor();
        break;
    }
    case KindLine: {
        auto *line = static_cast<GraphicCommonLine *>(graphic);
        const QLineF ends = line->line();
        box->hide();
        frame->setShapeMode(boxFromOverlay);
        frame->show(ends.x1(), ends.y1(), ends.x2(), ends.y2(), line->width(), line->graphicType);
        if (!boxFromOverlay) {
            frame->setGeometry(line->rect(), line->line(), line->outline());
            frame->updateHandles();
        }
        bar->show(false, true);
        bar->locationLine(frame->outlinePoints(), frame->outlinePointCount(), frame->x1(), frame->y1(),
                          frame->x2(), frame->y2());
        break;
    }
    case KindStroke:
    case KindMosaic:
        frame->hide();
        box->setBoxMode(boxFromOverlay);
        box->show(graphic->boundX, graphic->boundY, graphic->boundWidth, graphic->boundHeight, noRotation, false);
        if (!boxFromOverlay)
            box->setOuterBox(graphic->boundX, graphic->boundY, graphic->boundWidth, graphic->boundHeight);
        bar->show(false, false);
        bar->locationRectangle(box->x(), box->y(), box->width(), box->height(), box->rotation());
        break;
    default:
        return;
    }
    if (graphic->kind() != KindRectangle) {
        bar->setBorderWidth(graphic->width());
        bar->setBorderColor(colorText(graphic->color()));
    }
    bar->setGraphicCount(m_ink->graphicCount());
}

bool InkSelection::deleteSelected(IInkManager *manager)
{
    const int row = m_ink->selectedIndex();
    if (row < 0 || row >= m_ink->graphicCount())
        return false;
    m_ink->setSelectedIndex(-1);
    m_ink->setSelectedGraphic(nullptr);
    return deleteRow(row, manager);
}

bool InkSelection::deleteRow(int row, IInkManager *manager)
{
    GraphicList &graphics = m_ink->graphics();
    if (row < 0 || row >= graphics.size())
        return false;
    const QRectF area = paintedArea(graphics.at(row));
    m_ink->trash().append(graphics.at(row));
    m_ink->model()->beginRemoveRows(QModelIndex(), row, row);
    graphics.removeAt(row);
    m_ink->model()->endRemoveRows();
    const int selected = m_ink->selectedIndex();
    if (row == selected) {
        m_ink->setSelectedIndex(-1);
        m_ink->setSelectedGraphic(nullptr);
    } else if (row < selected) {
        m_ink->setSelectedIndex(selected - 1);
        showSelection(false, manager);
    }
    auto record = std::make_unique<OperationDelete>(&graphics, m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    m_ink->pushOperation(std::move(record));
    manager->requestAreaRepaint(area);
    return true;
}

bool InkSelection::toggleCopy(IInkManager *manager)
{
    DragGraphicBar *bar = manager->dragGraphicBar();
    if (!bar->displayed())
        return false;
    const bool copy = !bar->isCopy();
    bar->setIsCopy(copy);
    if (GraphicBasic *graphic = m_ink->selectedGraphic())
        graphic->setCopy(copy);
    return copy;
}
