#include "board/ink/DragLine.h"

#include "board/graphics/GraphicGeometry.h"
#include "board/ink/AssignChanged.h"
#include "board/ink/DragRectangle.h"

#include <cmath>

namespace {

// Degrees as the frame counts them: 360 less the line's angle, 0 for a line pointing right.
double frameAngle(const QLineF &line)
{
    const double a = line.angle();
    return a == 0 ? 0 : 360 - a;
}

} // namespace

DragLine::DragLine(QObject *parent)
    : QObject(parent)
{
}

QList<QPointF> DragLine::shapePoints() const
{
    QList<QPointF> out;
    if (!currentValid())
        return out;
    for (const QPointF &p : currentOutline())
        out.append(p - QPointF(m_x, m_y));
    return out;
}

int DragLine::outlinePointCount() const
{
    if (m_graphicType == 2)
        return 4;
    if (m_graphicType == 3)
        return 7;
    return 0;
}

const QPointF *DragLine::outlinePoints() const
{
    return currentOutline().constData();
}

void DragLine::show(double x1, double y1, double x2, double y2, int lineWeight, int graphicType)
{
    if (assignChanged(m_displayed, true))
        emit displayedChanged();
    if (assignChanged(m_x1, x1))
        emit x1Changed();
    if (assignChanged(m_y1, y1))
        emit y1Changed();
    if (assignChanged(m_x2, x2))
        emit x2Changed();
    if (assignChanged(m_y2, y2))
        emit y2Changed();
    m_lineWeight = lineWeight;
    m_graphicType = graphicType;
    if (m_shapeMode) {
        buildOutline();
        updateHandles();
    }
}

void DragLine::hide()
{
    if (assignChanged(m_displayed, false))
        emit displayedChanged();
}

void DragLine::buildOutline()
{
    const LineOutline outline = m_graphicType == 3 ? arrowOutline(m_x1, m_y1, m_x2, m_y2, m_lineWeight)
                                                    : lineOutline(m_x1, m_y1, m_x2, m_y2, m_lineWeight);
    // The ends stay as the user placed them; only the handles follow the lengthened line.
    const QLineF ends(m_x1, m_y1, m_x2, m_y2);
    setGeometry(outline.polygon.boundingRect(), outline.line, outline.polygon);
    m_x1 = ends.x1();
    m_y1 = ends.y1();
    m_x2 = ends.x2();
    m_y2 = ends.y2();
}

void DragLine::setGeometry(const QRectF &rect, const QLineF &line, const QPolygonF &outline)
{
    m_x = rect.x();
    m_y = rect.y();
    m_width = rect.width();
    m_height = rect.height();
    m_x1 = line.x1();
    m_y1 = line.y1();
    m_x2 = line.x2();
    m_y2 = line.y2();
    m_keptLine = line;
    if (m_graphicType == 3) {
        m_arrowOutline = outline.mid(0, 7);
        m_arrowValid = true;
    } else {
        m_lineOutline = outline.mid(0, 4);
        m_lineValid = true;
    }
    emitEnds();
    emitBox();
    emit shapePointsChanged();
}

void DragLine::updateHandles()
{
    m_rotationLen = m_graphicType == 3 ? std::max(m_baseLen, 2 * m_lineWeight) : m_baseLen;
    emit rotationLenChanged();
    m_rotation = frameAngle(m_keptLine);
    emit rotationChanged();

    const QPointF middle = m_keptLine.center();
    QLineF stem(middle, QPointF(middle.x(), middle.y() - m_lineWeight / 2.0 - m_rotationLen - m_rotationRadius));
    stem.setAngle(90 - m_rotation);
    if (assignChanged(m_rotationX, stem.x2()))
        emit rotationXChanged();
    if (assignChanged(m_rotationY, stem.y2()))
        emit rotationYChanged();
    if (assignChanged(m_rotationX2, stem.x2()))
        emit rotationX2Changed();
    if (assignChanged(m_rotationY2, stem.y2()))
        emit rotationY2Changed();

    // Where the stem leaves the outline.
    const QPolygonF &outline = currentOutline();
    QPointF meet = middle;
    auto crosses = [&](int a, int b) {
        if (a >= outline.size() || b >= outline.size())
            return false;
        QPointF at;
        if (stem.intersects(QLineF(outline[a], outline[b]), &at) != QLineF::BoundedIntersection)
            return false;
        meet = at;
        return true;
    };
    if (m_graphicType == 3) {
        if (!crosses(2, 3) && !crosses(0, 1) && !crosses(3, 4))
            crosses(5, 6);
    } else if (!crosses(0, 1)) {
        crosses(2, 3);
    }
    if (assignChanged(m_rotationX1, meet.x()))
        emit rotationX1Changed();
    if (assignChanged(m_rotationY1, meet.y()))
        emit rotationY1Changed();
}

void DragLine::updatePos(double deX, double deY)
{
    const QPointF d(deX, deY);
    m_x1 += deX;
    m_x2 += deX;
    m_x += deX;
    m_y1 += deY;
    m_y2 += deY;
    m_y += deY;
    m_keptLine.translate(d);
    m_lineOutline.translate(d);
    m_arrowOutline.translate(d);
    m_rotationX += deX;
    m_rotationY += deY;
    m_rotationX1 += deX;
    m_rotationY1 += deY;
    m_rotationX2 += deX;
    m_rotationY2 += deY;
    emitEnds();
    emitBox();
    emit shapePointsChanged();
    emitHandles();
}

void DragLine::updatePoint1(double deX, double deY)
{
    m_x1 += deX;
    m_y1 += deY;
    emit x1Changed();
    emit y1Changed();
    if (m_shapeMode) {
        buildOutline();
        updateHandles();
    }
}

void DragLine::updatePoint2(double deX, double deY)
{
    m_x2 += deX;
    m_y2 += deY;
    emit x2Changed();
    emit y2Changed();
    if (m_shapeMode) {
        buildOutline();
        updateHandles();
    }
}

void DragLine::updateRotation(double mouseX, double mouseY, int count)
{
    if (count == 0) {
        m_pressX = mouseX;
        m_pressY = mouseY;
        m_startRotation = m_rotation;
        return;
    }
    const QPointF centre(m_x + m_width / 2, m_y + m_height / 2);
    m_rotation = m_startRotation
                 + QLineF(centre, QPointF(mouseX, mouseY)).angleTo(QLineF(centre, QPointF(m_pressX, m_pressY)));
    emit rotationChanged();
    if (m_shapeMode)
        turnTo(m_rotation);
}

void DragLine::updateRotationTo(double rotation)
{
    if (std::isnan(rotation))
        rotation = nextQuarterTurn(m_rotation);
    if (rotation >= 360)
        rotation -= 360;
    m_rotation = rotation;
    emit rotationChanged();
    if (m_shapeMode)
        turnTo(rotation);
}

void DragLine::turnTo(double target)
{
    const QLineF line(m_x1, m_y1, m_x2, m_y2);
    const double current = frameAngle(line);
    if (current == target)
        return;
    const QTransform turn = rotationAbout(line.center(), target - current);
    const QLineF turned = turn.map(line);
    m_x1 = turned.x1();
    m_y1 = turned.y1();
    m_x2 = turned.x2();
    m_y2 = turned.y2();
    emitEnds();
    buildOutline();
    updateHandles();
}

void DragLine::emitEnds()
{
    emit x1Changed();
    emit y1Changed();
    emit x2Changed();
    emit y2Changed();
}

void DragLine::emitBox()
{
    emit xChanged();
    emit yChanged();
    emit widthChanged();
    emit heightChanged();
}

void DragLine::emitHandles()
{
    emit rotationXChanged();
    emit rotationYChanged();
    emit rotationX1Changed();
    emit rotationY1Changed();
    emit rotationX2Changed();
    emit rotationY2Changed();
}
