#include "board/ink/InkPaintedItem.h"

#include "board/graphics/GraphicPaint.h"
#include "board/graphics/GraphicStroke.h"
#include "board/graphics/InkColor.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkRender.h"

#include <QDebug>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace {

constexpr double kMoveThreshold = 3;

// The graphic being drawn, clipped to what the painter repaints: a long stroke's chunks
// outside the area are not touched.
void paintLive(QPainter *painter, const GraphicBasic *graphic, bool half, double scale, const QRectF &inkClip)
{
    if (graphic->kind() != KindStroke) {
        paintGraphic(painter, graphic, half, scale);
        return;
    }
    const auto *stroke = static_cast<const GraphicStroke *>(graphic);
    if (stroke->pointCount() <= 1)
        return;
    painter->save();
    painter->scale(scale, scale);
    painter->setPen(Qt::NoPen);
    QColor colour = toColor(graphic->color());
    if (half)
        colour.setAlpha(126);
    painter->setBrush(colour);
    for (const QPainterPath &chunk : stroke->chunks()) {
        if (chunk.controlPointRect().intersects(inkClip))
            painter->drawPath(chunk);
    }
    painter->restore();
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
    m_scale = scale;
    dropCache();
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
}

void InkPaintedItem::buildCache(qreal dpr)
{
    const QSize size(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    const QList<InkItem *> &layers = m_inkManager->layers();
    const int current = m_inkManager->currentItemIndex();
    const GraphicBasic *live = m_inkManager->liveGraphic();
    const int split = current >= 0 ? current : layers.size() - 1;

    auto draw = [&](QImage &image, int first, int last) {
        if (image.size() != size)
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderLayers(&painter, current, layers, m_scale, first, last, live);
    };
    draw(m_below, 0, split);
    m_aboveEmpty = true;
    for (int i = split + 1; i < layers.size(); ++i)
        m_aboveEmpty = m_aboveEmpty && layers.at(i)->graphicCount() == 0;
    if (!m_aboveEmpty)
        draw(m_above, split + 1, layers.size() - 1);
    m_cacheLayer = current;
    m_cacheValid = true;
}

void InkPaintedItem::paint(QPainter *painter)
{
    if (!m_inkManager || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize size(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (!m_cacheValid || m_below.size() != size || m_below.devicePixelRatio() != dpr
        || m_cacheLayer != m_inkManager->currentItemIndex())
        buildCache(dpr);

    const QRectF area = painter->hasClipping() ? painter->clipBoundingRect() & QRectF(0, 0, width(), height())
                                               : QRectF(0, 0, width(), height());
    const QRectF source(area.topLeft() * dpr, area.size() * dpr);
    painter->drawImage(area, m_below, source);
    if (const GraphicBasic *live = m_inkManager->liveGraphic()) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF inkClip(area.topLeft() / m_scale, area.size() / m_scale);
        paintLive(painter, live, false, m_scale, inkClip);
    }
    if (!m_aboveEmpty)
        painter->drawImage(area, m_above, source);
}

void InkPaintedItem::update()
{
    dropCache();
    QQuickPaintedItem::update();
}

QRect InkPaintedItem::itemArea(const QRectF &inkArea) const
{
    const QRectF scaled(inkArea.topLeft() * m_scale, inkArea.size() * m_scale);
    return scaled.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, int(std::ceil(width())), int(std::ceil(height())));
}

void InkPaintedItem::updateLive(const QRectF &area)
{
    const QRect rect = itemArea(area);
    if (!rect.isEmpty())
        QQuickPaintedItem::update(rect);
}

void InkPaintedItem::updateCommitted(const GraphicBasic *graphic)
{
    InkItem *layer = m_inkManager ? m_inkManager->currentItem() : nullptr;
    if (!m_cacheValid || !layer || !graphic || layer->graphics().isEmpty() || layer->graphics().last() != graphic) {
        update();
        return;
    }
    // The finished graphic is the newest of the current layer: it goes on top of the lower
    // picture, under the layers above.
    {
        QPainter painter(&m_below);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(m_scale, m_scale);
        paintGraphic(&painter, graphic, false, 1.0);
    }
    const double margin = graphic->width() + 2;
    QQuickPaintedItem::update(itemArea(graphic->bounds().adjusted(-margin, -margin, margin, margin)));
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
    qDebug() << "touch event" << states;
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
            qDebug() << "touch pressed" << m_touchId;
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
                qDebug() << "touch released" << m_touchId;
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
