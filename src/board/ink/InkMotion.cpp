#include "board/ink/InkMotion.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicPaint.h"
#include "board/ink/DragGraphicBar.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicEdit.h"

#include <QDebug>

#include <limits>

namespace {

void placeBarAtBox(DragGraphicBar *bar, const DragRectangle *box)
{
    bar->locationRectangle(box->x(), box->y(), box->width(), box->height(), box->rotation());
}

void placeBarAtLine(DragGraphicBar *bar, const DragLine *frame)
{
    bar->locationLine(frame->outlinePoints(), frame->outlinePointCount(), frame->x1(), frame->y1(), frame->x2(),
                      frame->y2());
}

} // namespace

bool InkMotion::selectMove(double deX, double deY, int count, IInkManager *manager)
{
    GraphicBasic *graphic = m_ink->selectedGraphic();
    if (count > 0) {
        if (!graphic || m_ink->selectedIndex() < 0)
            return false;
        DragGraphicBar *bar = manager->dragGraphicBar();
        if (count == 1 && graphic->isCopy()) {
            m_copyRow = m_ink->selectedIndex();
            GraphicBasic *clone = graphic->clone();
            clone->setCopy(false);
            graphic->setCopy(false);
            m_ink->graphics().append(clone);
            m_ink->setSelectedGraphic(clone);
            m_ink->setSelectedIndex(m_ink->graphicCount() - 1);
            bar->setIsCopy(false);
            bar->setGraphicCount(m_ink->graphicCount());
            graphic = clone;
        }
        // A copy being dragged keeps no move history: its record is the Add of the copy.
        const bool record = m_copyRow < 0;
        const QRectF before = paintedArea(graphic);
        if (graphic->kind() == KindLine) {
            graphic->moveBy(deX, deY, record);
            manager->dragLine()->updatePos(deX, deY);
            placeBarAtLine(bar, manager->dragLine());
        } else {
            QPointF d(deX, deY);
            if (graphic->kind() == KindRectangle && graphic->graphicType != GraphicTypeRound)
                d = rotatePoint(deX, deY, static_cast<GraphicCommonRectangle *>(graphic)->rotation());
            graphic->moveBy(d.x(), d.y(), record);
            DragRectangle *box = manager->dragRectangle();
            box->setBoxMode(false);
            box->updatePos(d.x(), d.y());
            placeBarAtBox(bar, box);
        }
        manager->requestEditRepaint(graphic, before);
        return false;
    }
    if (m_copyRow >= 0)
        return closeCopy(manager);
    if (m_moveRow >= 0)
        return closeMove(manager);
    if (graphic && m_ink->selectedIndex() >= 0 && !graphic->isCopy()) {
        m_moveRow = m_ink->selectedIndex();
        qCDebug(lcBoard) << "indexOfMove init" << m_moveRow;
    }
    return false;
}

bool InkMotion::closeMove(IInkManager *manager)
{
    Q_UNUSED(manager)
    const int row = m_moveRow;
    m_moveRow = -1;
    if (row >= m_ink->graphicCount())
        return false;
    GraphicBasic *graphic = m_ink->graphics().at(row);
    graphic->endMove();
    auto record = std::make_unique<OperationEditPosition>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    record->setPosition(graphic->boundX, graphic->boundY);
    qCDebug(lcBoard) << "OperationEditPosition " << graphic->boundX << graphic->boundY;
    m_ink->pushOperation(std::move(record));
    rowChanged(row);
    return true;
}

bool InkMotion::closeCopy(IInkManager *manager)
{
    const int source = m_copyRow;
    m_copyRow = -1;
    // A copy drag that opened as a move (count 0 before the copy flag was set) leaves its row.
    m_moveRow = -1;
    GraphicBasic *clone = m_ink->graphics().isEmpty() ? nullptr : m_ink->graphics().last();
    if (!clone || source >= m_ink->graphicCount())
        return false;
    m_ink->pushOperation(addRecordFor(clone));
    announceLastRow();
    m_ink->setSelectedGraphic(m_ink->graphics().at(source));
    m_ink->setSelectedIndex(source);
    m_ink->selection().showSelection(false, manager);
    return true;
}

bool InkMotion::selectDiagResize(bool isLeft, double deX, bool isTop, double deY, int count, IInkManager *manager)
{
    auto *shape = dynamic_cast<GraphicCommonRectangle *>(m_ink->selectedGraphic());
    DragRectangle *box = manager->dragRectangle();
    if (count > 0) {
        if (!shape)
            return false;
        const QRectF before = paintedArea(shape);
        box->setBoxMode(true);
        box->updateDiag(isLeft, deX, isTop, deY, count);
        shape->resize(QRectF(box->x(), box->y(), box->width(), box->height()));
        placeBarAtBox(manager->dragGraphicBar(), box);
        manager->requestEditRepaint(shape, before);
        return false;
    }
    if (m_resizeRow < 0) {
        if (shape && m_ink->selectedIndex() >= 0)
            m_resizeRow = m_ink->selectedIndex();
        return false;
    }
    return closeResize(manager);
}

bool InkMotion::closeResize(IInkManager *manager)
{
    const int row = m_resizeRow;
    m_resizeRow = -1;
    auto *shape = row < m_ink->graphicCount() ? dynamic_cast<GraphicCommonRectangle *>(m_ink->graphics().at(row))
                                              : nullptr;
    if (!shape)
        return false;
    shape->endResize();
    rowChanged(row);
    auto record = std::make_unique<OperationEditDiag>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
    record->setIndex(row);
    record->setRect(shape->rect());
    m_ink->pushOperation(std::move(record));
    DragRectangle *box = manager->dragRectangle();
    const QRectF rect = shape->rect();
    if (shape->graphicType == GraphicTypeSquare || shape->graphicType == GraphicTypeRound) {
        const double rotation = shape->graphicType == GraphicTypeSquare ? shape->rotation()
                                                                        : std::numeric_limits<double>::quiet_NaN();
        box->show(rect.x(), rect.y(), rect.width(), rect.height(), rotation, true);
        placeBarAtBox(manager->dragGraphicBar(), box);
    }
    return true;
}
