#include "board/ink/DragRectangle.h"

#include "board/graphics/GraphicGeometry.h"
#include "board/ink/AssignChanged.h"

#include <QLineF>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace {

constexpr double kMinSide = 10;

double radians(double degrees) { return degrees * M_PI / 180.0; }
double degrees(double radians) { return radians * 180.0 / M_PI; }

} // namespace

double nextQuarterTurn(double rotation)
{
    if (rotation < 89.99)
        return 90;
    if (rotation < 179.99)
        return 180;
    if (rotation < 269.99)
        return 270;
    if (rotation < 359.99)
        return 0;
    return 90;
}

DragRectangle::DragRectangle(QObject *parent)
    : QObject(parent)
{
}

void DragRectangle::show(double x, double y, double width, double height, double rotation, bool canResize)
{
    if (assignChanged(m_displayed, true))
        emit displayedChanged();
    if (assignChanged(m_canResize, canResize))
        emit canResizeChanged();
    if (assignChanged(m_x, x))
        emit xChanged();
    if (assignChanged(m_y, y))
        emit yChanged();
    if (assignChanged(m_width, width))
        emit widthChanged();
    if (assignChanged(m_height, height))
        emit heightChanged();
    if (std::isnan(rotation)) {
        if (assignChanged(m_rotation, 0.0))
            emit rotationChanged();
        m_canRotation = false;
    } else {
        m_rotation = rotation;
        emit rotationChanged();
        m_canRotation = true;
    }
    emit canRotationChanged();
    if (m_boxMode)
        updateOuterBox();
    updateHandle();
}

void DragRectangle::show(double x, double y, double width, double height, double rotation)
{
    show(x, y, width, height, rotation, true);
}

void DragRectangle::hide()
{
    if (assignChanged(m_displayed, false))
        emit displayedChanged();
}

void DragRectangle::updatePos(double deX, double deY)
{
    if (m_boxMode) {
        const QPointF turned = rotatePoint(deX, deY, m_rotation);
        deX = turned.x();
        deY = turned.y();
    }
    m_x += deX;
    m_y += deY;
    m_rotationX += deX;
    m_rotationY += deY;
    m_cX += deX;
    m_cY += deY;
    emit xChanged();
    emit yChanged();
    emit rotationXChanged();
    emit rotationYChanged();
    emit cXChanged();
    emit cYChanged();
}

void DragRectangle::updateDiag(bool isLeft, double deX, bool isTop, double deY, int count)
{
    if (count == 0)
        return;
    if (count == 1) {
        m_x0 = m_x;
        m_y0 = m_y;
        m_width0 = m_width;
        m_height0 = m_height;
        m_angle0 = degrees(std::atan(m_height0 / m_width0));
        m_radius0 = std::sqrt(m_width0 * m_width0 + m_height0 * m_height0) / 2;
    }
    m_width = std::max(kMinSide, isLeft ? m_width - deX : m_width + deX);
    m_height = std::max(kMinSide, isTop ? m_height - deY : m_height + deY);

    const double a = degrees(std::atan(m_height / m_width));
    const double h = std::sqrt(m_width * m_width + m_height * m_height) / 2;
    const double rot = m_rotation;
    double t1 = 0;
    double t0 = 0;
    double centreY = 0;
    if (isLeft && isTop) {
        t1 = radians(90 - a - rot);
        t0 = radians(90 - m_angle0 - rot);
        m_x = m_x0 - (std::sin(t1) * h - std::sin(t0) * m_radius0) + m_width0 / 2 - m_width / 2;
        centreY = m_y0 - (std::cos(t1) * h - std::cos(t0) * m_radius0) + m_height0 / 2;
    } else if (isLeft) {
        t1 = radians(rot + 90 - a);
        t0 = radians(rot + 90 - m_angle0);
        m_x = m_x0 - (std::sin(t1) * h - std::sin(t0) * m_radius0) + m_width0 / 2 - m_width / 2;
        centreY = m_y0 + (std::cos(t1) * h - std::cos(t0) * m_radius0) + m_height0 / 2;
    } else if (isTop) {
        t1 = radians(a - rot);
        t0 = radians(m_angle0 - rot);
        m_x = m_x0 + (std::cos(t1) * h - std::cos(t0) * m_radius0) + m_width0 / 2 - m_width / 2;
        centreY = m_y0 - (std::sin(t1) * h - std::sin(t0) * m_radius0) + m_height0 / 2;
    } else {
        t1 = radians(90 - rot - a);
        t0 = radians(90 - rot - m_angle0);
        m_x = m_x0 + (std::sin(t1) * h - std::sin(t0) * m_radius0) + m_width0 / 2 - m_width / 2;
        centreY = m_y0 + (std::cos(t1) * h - std::cos(t0) * m_radius0) + m_height0 / 2;
    }
    m_y = centreY - m_height / 2;
    emit xChanged();
    emit yChanged();
    emit widthChanged();
    emit heightChanged();
    if (m_boxMode)
        updateOuterBox();
    updateHandle();
}

void DragRectangle::updateRotation(double mouseX, double mouseY, int count)
{
    if (count == 0) {
        m_pressX = mouseX;
        m_pressY = mouseY;
        m_startRotation = m_rotation;
        return;
    }
    const QPointF centre(m_x + m_width / 2, m_y + m_height / 2);
    const QLineF toMouse(centre, QPointF(mouseX, mouseY));
    const QLineF toPress(centre, QPointF(m_pressX, m_pressY));
    double rotation = m_startRotation + toMouse.angleTo(toPress);
    if (rotation >= 360)
        rotation -= 360;
    m_rotation = rotation;
    emit rotationChanged();
    if (m_boxMode)
        updateOuterBox();
    updateHandle();
}

void DragRectangle::updateRotationTo(double rotation)
{
    if (std::isnan(rotation))
        rotation = nextQuarterTurn(m_rotation);
    if (rotation >= 360)
        rotation -= 360;
    if (rotation == m_rotation)
        return;
    m_rotation = rotation;
    emit rotationChanged();
    if (m_boxMode)
        updateOuterBox();
    updateHandle();
}

void DragRectangle::setOuterBox(double x, double y, double width, double height)
{
    m_cX = x;
    m_cY = y;
    m_cWidth = width;
    m_cHeight = height;
    emit cXChanged();
    emit cYChanged();
    emit cWidthChanged();
    emit cHeightChanged();
}

void DragRectangle::updateOuterBox()
{
    const QPointF centre(m_x + m_width / 2, m_y + m_height / 2);
    const QRectF box = rotationAbout(centre, m_rotation).map(QPolygonF(QRectF(m_x, m_y, m_width, m_height)))
                           .boundingRect();
    if (assignChanged(m_cX, box.x()))
        emit cXChanged();
    if (assignChanged(m_cY, box.y()))
        emit cYChanged();
    if (assignChanged(m_cWidth, box.width()))
        emit cWidthChanged();
    if (assignChanged(m_cHeight, box.height()))
        emit cHeightChanged();
}

void DragRectangle::updateHandle()
{
    const QPointF centre(m_x + m_width / 2, m_y + m_height / 2);
    QLineF stem(centre, QPointF(centre.x(), m_y - m_rotationLen - m_rotationRadius));
    stem.setAngle(90 - m_rotation);
    if (assignChanged(m_rotationX, stem.x2()))
        emit rotationXChanged();
    if (assignChanged(m_rotationY, stem.y2()))
        emit rotationYChanged();
}
