#include "board/ink/InkLocation.h"

#include "board/graphics/GraphicPaint.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicEdit.h"

#include <cmath>

namespace {

constexpr double kUnset = -1;
constexpr double kNear = 0.01;

} // namespace

GraphicBasic *InkLocation::at(int row) const
{
    return row >= 0 && row < m_ink->graphicCount() ? m_ink->graphics().at(row) : nullptr;
}

bool InkLocation::toLeft(int row, int, int, IInkManager *manager)
{
    GraphicBasic *g = at(row);
    if (!g || g->boundX == 0)
        return false;
    moveTo(row, g, 0, g->boundY, manager);
    return true;
}

bool InkLocation::toTop(int row, int, int, IInkManager *manager)
{
    GraphicBasic *g = at(row);
    if (!g || g->boundY == 0)
        return false;
    moveTo(row, g, g->boundX, 0, manager);
    return true;
}

bool InkLocation::toRight(int row, int width, int, IInkManager *manager)
{
    GraphicBasic *g = at(row);
    if (!g)
        return false;
    const double x = width - g->boundWidth;
    if (std::abs(g->boundX - x) <= kNear)
        return false;
    moveTo(row, g, x, g->boundY, manager);
    return true;
}

bool InkLocation::toBottom(int row, int, int height, IInkManager *manager)
{
    GraphicBasic *g = at(row);
    if (!g)
        return false;
    const double y = height - g->boundHeight;
    if (std::abs(g->boundY - y) <= kNear)
        return false;
    moveTo(row, g, g->boundX, y, manager);
    return true;
}

bool InkLocation::toCenter(int row, int width, int height, IInkManager *manager)
{
    GraphicBasic *g = at(row);
    if (!g)
        return false;
    double x = (width - g->boundWidth) / 2;
    double y = (height - g->boundHeight) / 2;
    if (std::abs(x - g->boundX) <= kNear)
        x = kUnset;
    if (std::abs(y - g->boundY) <= kNear)
        y = kUnset;
    return moveIfSet(row, g, x, y, manager);
}

bool InkLocation::toSide(int row, int width, int height, IInkManager *manager)
{
    GraphicBasic *g = at(row);
    if (!g)
        return false;
    const double bx = g->boundX;
    const double by = g->boundY;
    const double l = bx;
    const double o = width - bx - g->boundWidth;
    const double t = by;
    const double u = height - by - g->boundHeight;
    double x = kUnset;
    double y = kUnset;
    bool horizontal = false;
    bool vertical = false;
    if (l < o && l < t && l < u) {
        horizontal = true;
        if (l != 0)
            x = 0;
    }
    if (o < l && o < t && o < u) {
        horizontal = true;
        if (o != 0)
            x = width - g->boundWidth;
    }
    if (horizontal) {
        if (t < 0)
            y = 0;
        else if (u < 0)
            y = height - g->boundHeight;
    }
    if (t < l && t < o && t < u) {
        vertical = true;
        if (t != 0)
            y = 0;
    }
    if (u < l && u < o && u < t) {
        vertical = true;
        if (u != 0)
            y = height - g->boundHeight;
    }
    if (vertical) {
        if (l < 0)
            x = 0;
        else if (o < 0)
            x = width - g->boundWidth;
    }
    if (!horizontal && !vertical)
        x = 0;
    return moveIfSet(row, g, x, y, manager);
}

bool InkLocation::moveIfSet(int row, GraphicBasic *graphic, double x, double y, IInkManager *manager)
{
    const bool xSet = x >= 0;
    const bool ySet = y >= 0;
    if (!xSet && !ySet)
        return false;
    moveTo(row, graphic, xSet ? x : graphic->boundX, ySet ? y : graphic->boundY, manager);
    return true;
}

void InkLocation::moveTo(int row, GraphicBasic *graphic, double x, double y, IInkManager *manager)
{
    const double dx = x - graphic->boundX;
    const double dy = y - graphic->boundY;
    const QRectF before = paintedArea(graphic);
    graphic->moveBy(dx, dy, true);
    graphic->endMove();
    auto record = std::make_unique<OperationEditPosition>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    record->setPosition(graphic->boundX, graphic->boundY);
    m_ink->pushOperation(std::move(record));
    rowChanged(row);
    if (graphic == m_ink->selectedGraphic()) {
        DragGraphicBar *bar = manager->dragGraphicBar();
        if (graphic->graphicType == GraphicTypeLine || graphic->graphicType == GraphicTypeArrow) {
            DragLine *frame = manager->dragLine();
            frame->updatePos(dx, dy);
            bar->locationLine(frame->outlinePoints(), frame->outlinePointCount(), frame->x1(), frame->y1(),
                              frame->x2(), frame->y2());
        } else {
            DragRectangle *box = manager->dragRectangle();
            box->setBoxMode(false);
            box->updatePos(dx, dy);
            bar->locationRectangle(box->x(), box->y(), box->width(), box->height(), box->rotation());
        }
    }
    manager->requestEditRepaint(graphic, before);
}
