#include "board/ink/InkRotation.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicPaint.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicEdit.h"

#include <algorithm>

bool InkRotation::turns(const GraphicBasic *graphic)
{
    if (!graphic)
        return false;
    return graphic->kind() == KindLine
           || (graphic->kind() == KindRectangle && graphic->graphicType != GraphicTypeRound);
}

QRectF InkRotation::turningArea(const GraphicBasic *graphic)
{
    const QRectF area = paintedArea(graphic);
    if (!turns(graphic) || area.isEmpty())
        return area;
    // A line turns about the middle of its two ends, a shape about the middle of its box (which
    // its painted area keeps at every angle).
    const QPointF centre =
        graphic->kind() == KindLine ? static_cast<const GraphicCommonLine *>(graphic)->line().center() : area.center();
    double radius = 0;
    for (const QPointF &corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
        radius = std::max(radius, QLineF(centre, corner).length());
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

bool InkRotation::turnWithOverlay(IInkManager *manager, bool toAngle, double mouseX, double mouseY, int count)
{
    GraphicBasic *graphic = m_ink->selectedGraphic();
    if (!turns(graphic))
        return false;
    DragGraphicBar *bar = manager->dragGraphicBar();
    if (graphic->kind() == KindLine) {
        auto *line = static_cast<GraphicCommonLine *>(graphic);
        DragLine *frame = manager->dragLine();
        frame->setShapeMode(false);
        if (toAngle)
            frame->updateRotationTo(mouseX);
        else
            frame->updateRotation(mouseX, mouseY, count);
        line->rotate(frame->rotation());
        frame->setGeometry(line->rect(), line->line(), line->outline());
        frame->updateHandles();
        bar->locationLine(frame->outlinePoints(), frame->outlinePointCount(), frame->x1(), frame->y1(), frame->x2(),
                          frame->y2());
    } else {
        auto *shape = static_cast<GraphicCommonRectangle *>(graphic);
        DragRectangle *box = manager->dragRectangle();
        box->setBoxMode(false);
        if (toAngle)
            box->updateRotationTo(mouseX);
        else
            box->updateRotation(mouseX, mouseY, count);
        shape->rotate(box->rotation());
        box->setOuterBox(shape->boundX, shape->boundY, shape->boundWidth, shape->boundHeight);
        bar->locationRectangle(box->x(), box->y(), box->width(), box->height(), box->rotation());
    }
    return true;
}

bool InkRotation::selectRotation(double mouseX, double mouseY, int count, IInkManager *manager)
{
    if (count > 0) {
        const GraphicBasic *graphic = m_ink->selectedGraphic();
        const QRectF before = paintedArea(graphic);
        if (!turnWithOverlay(manager, false, mouseX, mouseY, count))
            return false;
        manager->requestEditRepaint(graphic, before);
        m_rotationRow = m_ink->selectedIndex();
        return false;
    }
    if (m_rotationRow < 0) {
        // The press: the overlay notes where the turn starts.
        if (turnWithOverlay(manager, false, mouseX, mouseY, 0))
            m_rotationRow = m_ink->selectedIndex();
        return false;
    }
    const int row = m_rotationRow;
    m_rotationRow = -1;
    return closeTurn(row);
}

void InkRotation::selectSpin(double rotation, IInkManager *manager)
{
    if (!turns(m_ink->selectedGraphic()))
        return;
    if (m_spinRow < 0)
        m_spinRow = m_ink->selectedIndex();
    const GraphicBasic *graphic = m_ink->selectedGraphic();
    const QRectF before = paintedArea(graphic);
    turnWithOverlay(manager, true, rotation, 0, 0);
    manager->requestEditRepaint(graphic, before);
}

bool InkRotation::selectSpinCompleted()
{
    if (m_spinRow < 0)
        return false;
    const int row = m_spinRow;
    m_spinRow = -1;
    return closeTurn(row);
}

bool InkRotation::closeTurn(int row)
{
    if (row < 0 || row >= m_ink->graphicCount())
        return false;
    GraphicBasic *graphic = m_ink->graphics().at(row);
    // endRotate gives true when the turn came back to its start and left nothing to record.
    if (!turns(graphic) || graphic->endRotate(true))
        return false;
    const double angle = graphic->kind() == KindLine ? static_cast<GraphicCommonLine *>(graphic)->angle()
                                                     : static_cast<GraphicCommonRectangle *>(graphic)->rotation();
    auto record = std::make_unique<OperationEditRotaion>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    record->setRotation(angle);
    m_ink->pushOperation(std::move(record));
    rowChanged(row);
    return true;
}
