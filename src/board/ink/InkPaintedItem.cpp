#include "board/ink/InkPaintedItem.h"

#include "board/BoardLogging.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/GraphicStroke.h"
#include "board/graphics/InkColor.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkRender.h"
#include "board/ink/InkRotation.h"

#include <QDebug>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kMoveThreshold = 3;
// Device pixels of room around an ink area for edge smoothing.
constexpr int kSmoothingRoom = 2;

bool emptyFrom(const QList<InkItem *> &layers, InkPlace from)
{
    for (int i = qMax(0, from.layer); i < layers.size(); ++i) {
        const int count = layers.at(i)->graphicCount();
        if (count > (i == from.layer ? from.row : 0))
            return false;
    }
    return true;
}

} // namespace

InkPaintedItem::InkPaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

InkPaintedItem::~InkPaintedItem()
{
    release();
}

void InkPaintedItem::setInkScale(double scale)
{
    // Dropped first, so that where an edit went is noted at the scale it was painted at.
    dropCache();
    m_scale = scale;
    emit scaleChanged();
    QQuickPaintedItem::update();
}

void InkPaintedItem::init(InkManager *inkManager)
{
    if (m_inkManager)
        m_inkManager->setPainter(nullptr);
    m_inkManager = inkManager;
    m_eraser = nullptr;
    if (inkManager) {
        inkManager->setPainter(this);
        m_eraser = inkManager->menuEraser();
    }
    update();
}

void InkPaintedItem::release()
{
    if (m_inkManager)
        m_inkManager->setPainter(nullptr);
    m_inkManager = nullptr;
    m_eraser = nullptr;
    dropCache();
}

// --- painting ---

void InkPaintedItem::dropCache()
{
    m_cacheValid = false;
    rememberEdit();
    endEdit();
}

void InkPaintedItem::rememberEdit()
{
    if (!m_edit.graphic)
        return;
    m_visited = Visited {m_edit.graphic, {}};
    for (const QRect &rect : m_edit.touched)
        m_visited.areas.append(inkRect(rect));
}

bool InkPaintedItem::editHolds() const
{
    const QList<InkItem *> &layers = m_inkManager->layers();
    const InkPlace at = m_edit.at;
    return m_edit.graphic && at.layer >= 0 && at.layer < layers.size()
           && layers.at(at.layer)->graphics().value(at.row) == m_edit.graphic;
}

bool InkPaintedItem::beginEdit(const GraphicBasic *graphic)
{
    endEdit();
    const QList<InkItem *> &layers = m_inkManager->layers();
    for (int i = 0; i < layers.size(); ++i) {
        const int row = layers.at(i)->graphics().indexOf(const_cast<GraphicBasic *>(graphic));
        if (row >= 0) {
            m_edit = Edit {graphic, {i, row}, {i, row}, false, QRegion()};
            m_editBelow.markAllStale();
            m_editAbove.markAllStale();
            return true;
        }
    }
    return false;
}

bool InkPaintedItem::followRestack()
{
    const QList<InkItem *> &layers = m_inkManager->layers();
    const InkPlace place = m_edit.place;
    if (!m_edit.graphic || place.layer < 0 || place.layer >= layers.size())
        return false;
    const GraphicList &graphics = layers.at(place.layer)->graphics();
    const int row = graphics.indexOf(const_cast<GraphicBasic *>(m_edit.graphic));
    if (row < 0)
        return false;
    m_edit.at = {place.layer, row};
    // On top of the whole page it is painted over both pictures as they stand.
    m_edit.onTop = row > place.row && emptyFrom(layers, {place.layer, row + 1});
    if (m_edit.onTop)
        return true;
    // Elsewhere the pictures split where it now stands. The others kept their order, so the
    // pictures change only where the graphics it passed paint: the k-th of the others stands
    // at row k before the graphic's row and at k + 1 after it.
    for (int k = std::min(place.row, row); k < std::max(place.row, row); ++k) {
        const QRect passed = deviceArea(paintedArea(graphics.at(k < row ? k : k + 1)));
        m_editBelow.markStale(passed);
        m_editAbove.markStale(passed);
    }
    m_edit.place = m_edit.at;
    return true;
}

void InkPaintedItem::endEdit()
{
    // The page pictures were marked stale wherever the graphic went.
    m_edit = Edit();
}

QRect InkPaintedItem::deviceArea(const QRectF &inkArea) const
{
    if (inkArea.isEmpty())
        return {};
    const double f = m_scale * m_dpr;
    const QRectF scaled(inkArea.topLeft() * f, inkArea.size() * f);
    return scaled.toAlignedRect().adjusted(-kSmoothingRoom, -kSmoothingRoom, kSmoothingRoom, kSmoothingRoom)
        & QRect(QPoint(), m_deviceSize);
}

QRectF InkPaintedItem::itemRect(const QRect &deviceArea) const
{
    return QRectF(QPointF(deviceArea.topLeft()) / m_dpr, QSizeF(deviceArea.size()) / m_dpr);
}

QRect InkPaintedItem::itemArea(const QRect &deviceArea) const
{
    return itemRect(deviceArea).toAlignedRect();
}

void InkPaintedItem::markStale(const QRegion &region)
{
    m_below.markStale(region);
    m_above.markStale(region);
}

bool InkPaintedItem::prepare(const QSize &size, qreal dpr)
{
    const int current = m_inkManager->currentItemIndex();
    if (m_cacheValid && size == m_deviceSize && dpr == m_dpr && current == m_cacheLayer)
        return false;
    rememberEdit();
    endEdit();
    m_deviceSize = size;
    m_dpr = dpr;
    m_cacheLayer = current;
    m_cacheValid = true;
    m_below.fit(size);
    m_above.fit(size);
    m_below.markAllStale();
    m_above.markAllStale();
    // The pictures around a selected graphic are sized with the page's, so that the first
    // selection does not pay for two new page-sized images.
    m_editBelow.fit(size);
    m_editAbove.fit(size);
    return true;
}

InkPicture::Draw InkPaintedItem::drawRange(InkPlace from, InkPlace to) const
{
    return [this, from, to](QPainter &painter, const QVector<QRect> &rects) {
        // The graphics are picked once for all the rects, then each rect paints those that
        // reach it (a graphic reaches a pixel when it comes within a pixel of it).
        QRect bounds;
        for (const QRect &rect : rects)
            bounds |= rect;
        const QVector<InkPiece> pieces = piecesIn(m_inkManager->currentItemIndex(), m_inkManager->layers(), from, to,
                                                  m_inkManager->liveGraphic(), inkRect(bounds));
        if (pieces.isEmpty())
            return;
        for (const QRect &rect : rects) {
            painter.save();
            painter.setClipRect(rect);
            if (m_dpr != 1.0)
                painter.scale(m_dpr, m_dpr);
            painter.scale(m_scale, m_scale);
            paintPieces(&painter, pieces, inkRect(rect));
            painter.restore();
        }
    };
}

QRectF InkPaintedItem::inkRect(const QRect &deviceArea) const
{
    const double f = m_scale * m_dpr;
    const QRectF room = QRectF(deviceArea).adjusted(-1, -1, 1, 1);
    return QRectF(room.topLeft() / f, room.size() / f);
}

void InkPaintedItem::paintOne(QPainter *painter, const GraphicBasic *graphic, bool half, const QRectF &itemClip) const
{
    painter->save();
    painter->setClipRect(itemClip, Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(m_scale, m_scale);
    paintGraphic(painter, graphic, half, 1.0, QRectF(itemClip.topLeft() / m_scale, itemClip.size() / m_scale));
    painter->restore();
}

void InkPaintedItem::paintPage(QPainter *painter, const QRegion &region)
{
    const QList<InkItem *> &layers = m_inkManager->layers();
    const int current = m_inkManager->currentItemIndex();
    const int split = current >= 0 ? current : layers.size() - 1;
    const InkPlace between {split + 1, 0};
    const InkPlace end {int(layers.size()), 0};
    m_below.refresh(region, drawRange({0, 0}, between));
    const bool aboveEmpty = emptyFrom(layers, between);
    if (!aboveEmpty)
        m_above.refresh(region, drawRange(between, end));
    const GraphicBasic *live = m_inkManager->liveGraphic();
    for (const QRect &rect : region) {
        const QRectF target = itemRect(rect);
        painter->drawImage(target, m_below.image(), QRectF(rect));
        if (live)
            paintOne(painter, live, false, target);
        if (!aboveEmpty)
            painter->drawImage(target, m_above.image(), QRectF(rect));
    }
}

bool InkPaintedItem::refreshEdit(const QRegion &region)
{
    const QList<InkItem *> &layers = m_inkManager->layers();
    const InkPlace place = m_edit.place;
    m_editBelow.fit(m_deviceSize);
    m_editAbove.fit(m_deviceSize);
    m_editBelow.refresh(region, drawRange({0, 0}, place));
    // On top, the graphic is the last of all; what lay above it lies between.
    const InkPlace aboveFrom = m_edit.onTop ? place : InkPlace {place.layer, place.row + 1};
    const InkPlace aboveTo = m_edit.onTop ? m_edit.at : InkPlace {int(layers.size()), 0};
    if (m_edit.onTop ? aboveTo.row == aboveFrom.row : emptyFrom(layers, aboveFrom))
        return false;
    m_editAbove.refresh(region, drawRange(aboveFrom, aboveTo));
    return true;
}

void InkPaintedItem::paintEdit(QPainter *painter, const QRegion &region)
{
    const bool above = refreshEdit(region);
    const bool half = paintsHalf(m_inkManager->layers(), m_edit.at.layer, m_inkManager->currentItemIndex());
    for (const QRect &rect : region) {
        const QRectF target = itemRect(rect);
        painter->drawImage(target, m_editBelow.image(), QRectF(rect));
        if (!m_edit.onTop)
            paintOne(painter, m_edit.graphic, half, target);
        if (above)
            painter->drawImage(target, m_editAbove.image(), QRectF(rect));
        if (m_edit.onTop)
            paintOne(painter, m_edit.graphic, half, target);
    }
}

void InkPaintedItem::paint(QPainter *painter)
{
    if (!m_inkManager || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const bool startedOver = prepare(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))), dpr);

    const QRectF area = painter->hasClipping() ? painter->clipBoundingRect() & QRectF(0, 0, width(), height())
                                               : QRectF(0, 0, width(), height());
    const QRect device =
        QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect() & QRect(QPoint(), m_deviceSize);
    QRegion page(device);
    QRegion edited;
    if (m_edit.graphic) {
        // The graphic must still stand where the gesture found it; otherwise the page pictures,
        // stale wherever it went, paint it.
        if (editHolds()) {
            edited = page & m_edit.touched;
            page -= m_edit.touched;
        } else {
            endEdit();
        }
    }
    if (!page.isEmpty())
        paintPage(painter, page);
    if (!edited.isEmpty())
        paintEdit(painter, edited);
    // With the page painted anew, the pictures around a selected graphic are made anew too,
    // also where an edit of it went before: an undo or redo takes it back there.
    const InkItem *selected = m_inkManager->selectedItem();
    const GraphicBasic *graphic = selected ? selected->selectedGraphic() : nullptr;
    const Visited visited = std::exchange(m_visited, Visited());
    if (startedOver && graphic) {
        QRegion again;
        if (visited.graphic == graphic) {
            for (const QRectF &area : visited.areas)
                again += deviceArea(area);
        }
        prepareEdit(graphic, again);
    }
}

void InkPaintedItem::update()
{
    dropCache();
    QQuickPaintedItem::update();
}

void InkPaintedItem::updateLive(const QRectF &area)
{
    endEdit();
    const QRect rect = itemArea(deviceArea(area));
    if (!rect.isEmpty())
        QQuickPaintedItem::update(rect);
}

void InkPaintedItem::updateCommitted(const GraphicBasic *graphic)
{
    endEdit();
    InkItem *layer = m_inkManager ? m_inkManager->currentItem() : nullptr;
    if (!m_cacheValid || !layer || !graphic || layer->graphics().isEmpty() || layer->graphics().last() != graphic) {
        updateAreas({paintedArea(graphic)});
        return;
    }
    // The finished graphic is the newest of the current layer: it goes on top of the lower
    // picture, under the layers above, as a repaint of its area would put it.
    const QRect device = deviceArea(paintedArea(graphic));
    if (device.isEmpty())
        return;
    {
        QPainter painter(&m_below.image());
        painter.setClipRect(device);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_dpr != 1.0)
            painter.scale(m_dpr, m_dpr);
        painter.scale(m_scale, m_scale);
        paintGraphic(&painter, graphic, false, 1.0);
    }
    QQuickPaintedItem::update(itemArea(device));
}

void InkPaintedItem::updateAreas(const QVector<QRectF> &areas)
{
    endEdit();
    QRegion region;
    for (const QRectF &area : areas)
        region += deviceArea(area);
    if (region.isEmpty())
        return;
    markStale(region);
    QQuickPaintedItem::update(itemArea(region.boundingRect()));
}

void InkPaintedItem::updateEdited(const GraphicBasic *graphic, const QRectF &before)
{
    if (!m_inkManager || !graphic)
        return;
    if (m_edit.graphic != graphic || !(editHolds() || followRestack())) {
        if (!beginEdit(graphic)) {
            updateAreas({before, paintedArea(graphic)});
            return;
        }
    }
    const QRegion changed = QRegion(deviceArea(before)) + deviceArea(paintedArea(graphic));
    m_edit.touched += changed;
    markStale(changed);
    if (!changed.isEmpty())
        QQuickPaintedItem::update(itemArea(changed.boundingRect()));
}

void InkPaintedItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        dropCache();
}

// --- input ---

bool InkPaintedItem::blocked() const
{
    return !m_inkManager || m_inkManager->playing();
}

bool InkPaintedItem::drawingMode() const
{
    return m_inkManager->graphicType() != 0 || (m_eraser && m_eraser->isEraser());
}

QPointF InkPaintedItem::toInk(const QPointF &itemPoint) const
{
    return m_scale == 1.0 ? itemPoint : itemPoint / m_scale;
}

QPointF InkPaintedItem::clamped(const QPointF &inkPoint) const
{
    return QPointF(qBound(0.0, inkPoint.x(), width() / m_scale), qBound(0.0, inkPoint.y(), height() / m_scale));
}

void InkPaintedItem::setPressed(bool pressed)
{
    m_isPressed = pressed;
    emit isPressedChanged();
}

void InkPaintedItem::setTouched(bool touched)
{
    m_isTouched = touched;
    emit isTouchedChanged();
}

void InkPaintedItem::mousePressEvent(QMouseEvent *event)
{
    if (blocked()) {
        event->ignore();
        return;
    }
    const QPointF point = toInk(event->localPos());
    if (!drawingMode()) {
        m_selectionRow = m_inkManager->selectPress(point);
        m_lastPoint = point;
        if (m_selectionRow >= 0)
            m_inkManager->setDragging(true);
        event->accept();
        return;
    }
    if (m_isPressed || m_isTouched) {
        QQuickPaintedItem::mousePressEvent(event);
        return;
    }
    setPressed(true);
    m_inkManager->pointerPress(point, 1.0);
    m_lastPoint = point;
    event->accept();
}

void InkPaintedItem::mouseMoveEvent(QMouseEvent *event)
{
    if (blocked()) {
        event->ignore();
        return;
    }
    const QPointF point = toInk(event->localPos());
    if (!drawingMode()) {
        if (m_selectionRow >= 0)
            m_lastPoint = clamped(point);
        return;
    }
    if (!m_isPressed) {
        QQuickPaintedItem::mouseMoveEvent(event);
        return;
    }
    if (std::abs(point.x() - m_lastPoint.x()) <= kMoveThreshold && std::abs(point.y() - m_lastPoint.y()) <= kMoveThreshold)
        return;
    m_inkManager->pointerMove(QLineF(m_lastPoint, point), 1.0);
    m_lastPoint = point;
    event->accept();
}

void InkPaintedItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (blocked()) {
        event->ignore();
        return;
    }
    if (!drawingMode()) {
        if (m_selectionRow >= 0) {
            m_selectionRow = -1;
            m_inkManager->setDragging(false);
        }
        return;
    }
    if (!m_isPressed) {
        QQuickPaintedItem::mouseReleaseEvent(event);
        return;
    }
    m_inkManager->pointerRelease();
    event->accept();
    setPressed(false);
}

double InkPaintedItem::touchPressure(const QTouchEvent::TouchPoint &point)
{
    double p = point.pressure();
    if (p >= 1) {
        const QSizeF ellipse = point.ellipseDiameters();
        p = ellipse.isEmpty() ? 1.0 : ellipse.width() / 10;
    }
    return std::max(p, 0.2);
}

void InkPaintedItem::touchEvent(QTouchEvent *event)
{
    if (blocked()) {
        event->ignore();
        return;
    }
    const Qt::TouchPointStates states = event->touchPointStates();
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    qCDebug(lcBoard) << "touch event" << states;
    auto find = [&](int id) -> const QTouchEvent::TouchPoint * {
        for (const QTouchEvent::TouchPoint &p : points) {
            if (p.id() == id)
                return &p;
        }
        return nullptr;
    };

    if (drawingMode()) {
        if ((states & Qt::TouchPointPressed) && !points.isEmpty() && !m_isTouched && !m_isPressed) {
            const QTouchEvent::TouchPoint &first = points.first();
            setTouched(true);
            m_touchId = first.id();
            qCDebug(lcBoard) << "touch pressed" << m_touchId;
            const QPointF point = toInk(first.pos());
            m_inkManager->pointerPress(point, touchPressure(first));
            m_lastPoint = point;
            event->accept();
        }
        if ((states & Qt::TouchPointMoved) && !(states & Qt::TouchPointReleased) && m_isTouched) {
            if (const QTouchEvent::TouchPoint *p = find(m_touchId)) {
                const QPointF point = toInk(p->pos());
                if (std::abs(point.x() - m_lastPoint.x()) > kMoveThreshold
                    || std::abs(point.y() - m_lastPoint.y()) > kMoveThreshold) {
                    m_inkManager->pointerMove(QLineF(m_lastPoint, point), touchPressure(*p));
                    m_lastPoint = point;
                    event->accept();
                }
            }
        }
        if ((states & Qt::TouchPointReleased) && m_isTouched) {
            const QTouchEvent::TouchPoint *p = find(m_touchId);
            if (p && p->state() == Qt::TouchPointReleased) {
                qCDebug(lcBoard) << "touch released" << m_touchId;
                m_inkManager->pointerRelease();
                setTouched(false);
            }
        }
        return;
    }

    if ((states & Qt::TouchPointPressed) && !points.isEmpty() && !m_inkManager->dragging()) {
        const QTouchEvent::TouchPoint &first = points.first();
        const QPointF point = toInk(first.pos());
        m_selectionRow = m_inkManager->selectPress(point);
        m_lastPoint = point;
        m_touchId = first.id();
    }
    if ((states & Qt::TouchPointReleased) && m_selectionRow >= 0 && find(m_touchId))
        m_selectionRow = -1;
    if ((states & Qt::TouchPointMoved) && m_selectionRow >= 0) {
        if (const QTouchEvent::TouchPoint *p = find(m_touchId))
            m_lastPoint = clamped(toInk(p->pos()));
    }
}

void InkPaintedItem::prepareEdit(const GraphicBasic *graphic)
{
    prepareEdit(graphic, QRegion());
}

void InkPaintedItem::prepareEdit(const GraphicBasic *graphic, const QRegion &also)
{
    // Without kept pictures (before the first paint) there is nothing to get ready.
    if (!m_inkManager || !graphic || !m_cacheValid)
        return;
    if ((m_edit.graphic != graphic || !editHolds()) && !beginEdit(graphic))
        return;
    // The pictures below and above the graphic are painted now wherever it may go at once (all
    // around its centre when it turns), so that the first step of a gesture on it costs what
    // any later step costs.
    refreshEdit(also + deviceArea(InkRotation::turningArea(graphic)));
}
