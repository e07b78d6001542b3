#include "board/ink/InkDrawing.h"

#include "board/graphics/GraphicBasicRectangle.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/GraphicStroke.h"
#include "board/graphics/InkColor.h"
#include "board/ink/IInkManager.h"
#include "board/ink/InkItem.h"
#include "board/ink/MenuEraser.h"
#include "board/ink/MenuMosaic.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"
#include "board/ink/OperationBasicEdit.h"

#include <QDebug>

#include <algorithm>

namespace {

// What the newest segment of a stroke or mosaic can have touched, with room for smoothing.
QRectF grownArea(const GraphicBasic *graphic, const QLineF &segment, double pressure)
{
    const double margin = graphic->width() * std::max(1.0, pressure) + 2;
    return QRectF(segment.p1(), segment.p2()).normalized().adjusted(-margin, -margin, margin, margin);
}

} // namespace

void InkDrawing::drawPress(const QPointF &point, double pressure, IInkManager *manager, MenuEraser *eraser,
                           MenuPen *pen, MenuShape *shape, MenuMosaic *mosaic)
{
    if (eraser && eraser->isEraser())
        return;
    if (m_current) // a press without its release: the open graphic is finished as it stands
        drawRelease(manager, shape, eraser, 0);
    std::unique_ptr<GraphicBasic> made = InkItem::createGraphic(manager->graphicType());
    if (!made)
        return;
    GraphicBasic *graphic = made.get();
    switch (graphic->kind()) {
    case KindStroke:
        graphic->setColor(colorFromText(pen->penColor()));
        graphic->setWidth(pen->penSize());
        break;
    case KindMosaic:
        graphic->setWidth(mosaic->mosaicSize());
        break;
    case KindRectangle:
        static_cast<GraphicBasicRectangle *>(graphic)->setFillColor(colorFromText(shape->fillColor()));
        Q_FALLTHROUGH();
    default:
        graphic->setColor(colorFromText(shape->borderColor()));
        graphic->setWidth(shape->borderWidth());
        break;
    }
    graphic->addPoint(point, pressure);
    m_ink->graphics().append(made.release());
    m_current = graphic;
    m_ink->setSelectedIndex(-1);
    manager->requestLiveRepaint(grownArea(graphic, QLineF(point, point), pressure));
}

void InkDrawing::drawMove(const QLineF &segment, double pressure, MenuEraser *eraser, IInkManager *manager)
{
    if (!eraser || !eraser->isEraser()) {
        if (!m_current)
            return;
        if (m_current->kind() == KindStroke || m_current->kind() == KindMosaic) {
            m_current->addPoint(segment.p2(), pressure);
            manager->requestLiveRepaint(grownArea(m_current, segment, pressure));
            continueIfFull(manager);
        } else {
            // A line or shape is rebuilt from its press point: both its old and new place change.
            const QRectF before = m_current->bounds();
            m_current->addPoint(segment.p2(), pressure);
            const double margin = m_current->width() + 2;
            manager->requestLiveRepaint(
                before.united(m_current->bounds()).adjusted(-margin, -margin, margin, margin));
        }
        return;
    }

    const QPolygonF polygon = capsulePolygon(segment, eraser->eraserSize());
    QPainterPath path;
    path.addPolygon(polygon);
    // A stroke or mosaic changes inside the eraser only; a line or shape has its whole outline
    // cut again, which may redraw its edges anywhere a shade differently.
    QRectF area;
    const QRectF eraserArea = polygon.boundingRect();
    const GraphicList &graphics = m_ink->graphics();
    for (int row = 0; row < graphics.size(); ++row) {
        GraphicBasic *graphic = graphics.at(row);
        // What the eraser cuts lies in the graphic's painted area: most graphics of a full page
        // are passed over without looking at their paths.
        if (!paintedArea(graphic).intersects(eraserArea) || !graphic->intersects(polygon, path))
            continue;
        if (!m_hits.contains(row))
            m_hits.insert(row, graphic);
        const bool piecewise = graphic->kind() == KindStroke || graphic->kind() == KindMosaic;
        if (!piecewise)
            area |= paintedArea(graphic);
        graphic->erase(polygon, path, segment);
        area |= piecewise ? eraserArea : paintedArea(graphic);
    }
    if (!area.isEmpty())
        manager->requestAreaRepaint(area);
}

void InkDrawing::continueIfFull(IInkManager *manager)
{
    std::unique_ptr<GraphicBasic> next;
    if (m_current->kind() == KindStroke) {
        auto *stroke = static_cast<GraphicStroke *>(m_current);
        if (stroke->isFull())
            next = stroke->continuation();
    } else if (m_current->kind() == KindMosaic) {
        auto *mosaic = static_cast<GraphicMosaicStroke *>(m_current);
        if (mosaic->isFull())
            next = mosaic->continuation();
    }
    if (!next)
        return;
    // The full graphic cannot take more points: it becomes a graphic of its own with its own
    // record, and the gesture goes on in the continuation.
    m_current->finish();
    m_ink->pushOperation(addRecordFor(m_current));
    announceLastRow();
    manager->requestCommitRepaint(m_current);
    m_current = next.get();
    m_ink->graphics().append(next.release());
}

bool InkDrawing::drawRelease(IInkManager *manager, MenuShape *shape, MenuEraser *eraser, int group)
{
    if (eraser && eraser->isEraser())
        return releaseErase(eraser, group);
    return releaseDrawing(manager, shape);
}

bool InkDrawing::releaseErase(MenuEraser *eraser, int group)
{
    if (m_hits.isEmpty())
        return false;
    const int eraserSize = eraser->eraserSize();
    auto makeRecord = [&] {
        auto record = std::make_unique<OperationEditEraser>(&m_ink->graphics(), m_ink->model(), &m_ink->trash());
        record->setGroup(group);
        return record;
    };
    auto record = makeRecord();
    bool pushed = false;
    for (auto it = m_hits.cbegin(); it != m_hits.cend(); ++it) {
        GraphicBasic *graphic = it.value();
        graphic->endErase(eraserSize);
        rowChanged(it.key());
        const QList<QLineF> segments = graphic->lastEraseSegments();
        if (record->addGraphic(it.key(), eraserSize, segments))
            continue;
        // The record is full: it goes on the stack and a new one takes the rest of the gesture.
        if (!record->rows().isEmpty()) {
            m_ink->pushOperation(std::move(record));
            pushed = true;
            record = makeRecord();
        }
        if (!record->addGraphic(it.key(), eraserSize, segments))
            qWarning() << "eraser record full: row" << it.key() << "with" << segments.size() << "segments";
    }
    if (!record->rows().isEmpty()) {
        m_ink->pushOperation(std::move(record));
        pushed = true;
    }
    m_hits.clear();
    return pushed;
}

bool InkDrawing::releaseDrawing(IInkManager *manager, MenuShape *shape)
{
    GraphicBasic *graphic = m_current;
    if (!graphic)
        return false;
    m_current = nullptr;
    // The graphic's own type: the tool may have changed during the gesture.
    const int type = graphic->graphicType;
    if (type == GraphicTypePen) {
        if (static_cast<GraphicStroke *>(graphic)->pointCount() < 2) {
            // A stroke of one point paints nothing: there is nothing to take off the page.
            m_ink->graphics().removeOne(graphic);
            delete graphic;
            return false;
        }
        graphic->finish();
    } else if (type == GraphicTypeMosaic) {
        graphic->finish();
    } else {
        if (shape && shape->shapeDrawAndReselect())
            manager->setGraphicType(GraphicTypePen);
        graphic->finish();
    }
    m_ink->pushOperation(addRecordFor(graphic));
    announceLastRow();
    if (graphic->kind() == KindLine || graphic->kind() == KindRectangle) {
        m_ink->setSelectedGraphic(graphic);
        m_ink->setSelectedIndex(m_ink->graphicCount() - 1);
        m_ink->selection().showSelection(false, manager);
    }
    manager->requestCommitRepaint(graphic);
    return true;
}
