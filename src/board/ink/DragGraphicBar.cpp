#include "board/ink/DragGraphicBar.h"

#include "board/graphics/GraphicGeometry.h"
#include "board/ink/AssignChanged.h"
#include "board/ink/IShapeObserver.h"
#include "board/ink/InkPalette.h"

#include <algorithm>

DragGraphicBar::DragGraphicBar(QObject *parent)
    : QObject(parent)
    , m_borderColors(InkPalette::penColors())
    , m_fillColors(InkPalette::fillColors())
    , m_borderColorFixedCount(InkPalette::kFixedCount)
    , m_fillColorFixedCount(InkPalette::kFixedCount)
{
}

void DragGraphicBar::setGraphicCount(int count)
{
    if (assignChanged(m_graphicCount, count))
        emit graphicCountChanged();
}

void DragGraphicBar::setIsCopy(bool copy)
{
    if (assignChanged(m_isCopy, copy))
        emit isCopyChanged();
}

void DragGraphicBar::setBorderWidth(int width)
{
    if (assignChanged(m_borderWidth, width))
        emit borderWidthChanged();
}

void DragGraphicBar::setBorderColor(const QString &color)
{
    if (assignChanged(m_borderColor, color))
        emit borderColorChanged();
}

void DragGraphicBar::setFillColor(const QString &color)
{
    if (assignChanged(m_fillColor, color))
        emit fillColorChanged();
}

void DragGraphicBar::init(double _barWidth, double _barWidthNoFill)
{
    m_barWidth = _barWidth;
    m_barWidthNoFill = _barWidthNoFill;
}

void DragGraphicBar::show(bool _canFill, bool _canBorderSize)
{
    if (assignChanged(m_displayed, true))
        emit displayedChanged();
    if (assignChanged(m_canFill, _canFill))
        emit canFillChanged();
    if (assignChanged(m_canBorderSize, _canBorderSize))
        emit canBorderSizeChanged();
}

void DragGraphicBar::show(bool _canFill)
{
    show(_canFill, true);
}

void DragGraphicBar::hide()
{
    if (assignChanged(m_displayed, false))
        emit displayedChanged();
}

void DragGraphicBar::place(double x, double y)
{
    if (assignChanged(m_x, x))
        emit xChanged();
    if (assignChanged(m_y, y))
        emit yChanged();
}

double DragGraphicBar::besideLowest(double centre, double xLow, double w)
{
    if (centre - w / 2 <= xLow && xLow <= centre + w / 2)
        return centre - w / 2;
    if (centre > xLow)
        return xLow;
    if (xLow > centre)
        return xLow - w;
    return 0;
}

void DragGraphicBar::locationLine(const QPointF *points, int pCount, double lineX1, double lineY1, double lineX2,
                                  double lineY2)
{
    if (!points || pCount <= 0)
        return;
    const double w = applicableWidth();
    double minX = points[0].x();
    double maxX = minX;
    double maxY = points[0].y();
    double xLow = points[0].x();
    for (int i = 1; i < pCount; ++i) {
        minX = std::min(minX, points[i].x());
        maxX = std::max(maxX, points[i].x());
        if (points[i].y() > maxY) {
            maxY = points[i].y();
            xLow = points[i].x();
        }
    }
    const double centre = (minX + maxX) / 2;
    const double x = (lineX1 == lineX2 || lineY1 == lineY2) ? centre - w / 2 : besideLowest(centre, xLow, w);
    place(x, maxY + 10);
}

void DragGraphicBar::locationRectangle(double _x, double _y, double _width, double _height, double _rotation)
{
    const double w = applicableWidth();
    const double cx = _x + _width / 2;
    const double cy = _y + _height / 2;
    if (_rotation == 0) {
        place(cx - w / 2, _y + _height + 10);
        return;
    }
    const QTransform turn = rotationAbout(QPointF(cx, cy), _rotation);
    const QPointF corners[] = {turn.map(QPointF(_x, _y)), turn.map(QPointF(_x + _width, _y)),
                               turn.map(QPointF(_x + _width, _y + _height)), turn.map(QPointF(_x, _y + _height))};
    double maxY = corners[0].y();
    double xLow = corners[0].x();
    for (const QPointF &corner : corners) {
        if (corner.y() > maxY) {
            maxY = corner.y();
            xLow = corner.x();
        }
    }
    place(besideLowest(cx, xLow, w), maxY + 10);
}

void DragGraphicBar::editBorderColor(QString color, int index)
{
    const int custom = InkPalette::edit(m_borderColors, color, index);
    if (custom < 0)
        return;
    emit borderColorsChanged();
    if (custom > 0 && m_shapeObserver)
        m_shapeObserver->borderColorEdited(color, custom);
}

void DragGraphicBar::editFillColor(QString color, int index)
{
    const int custom = InkPalette::edit(m_fillColors, color, index);
    if (custom < 0)
        return;
    emit fillColorsChanged();
    if (custom > 0 && m_shapeObserver)
        m_shapeObserver->fillColorEdited(color, custom);
}

void DragGraphicBar::setCustomColors(QString b1, QString b2, QString b3, QString f1, QString f2, QString f3)
{
    if (InkPalette::setCustom(m_borderColors, b1, b2, b3))
        emit borderColorsChanged();
    if (InkPalette::setCustom(m_fillColors, f1, f2, f3))
        emit fillColorsChanged();
}
