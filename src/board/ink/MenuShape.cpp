#include "board/ink/MenuShape.h"

MenuShape::MenuShape(QObject *parent)
    : QObject(parent)
{
}

void MenuShape::setShapeDrawAndReselect(bool reselect)
{
    m_shapeDrawAndReselect = reselect;
    emit shapeDrawAndReselectChanged();
}

void MenuShape::setSelectedShape(int shape)
{
    m_selectedShape = shape;
    emit selectedShapeChanged();
}

QVariantList MenuShape::shapes() const
{
    QVariantList out;
    for (int shape : m_shapes)
        out.append(shape);
    return out;
}

void MenuShape::setShapes(const QList<int> &shapes)
{
    m_shapes = shapes;
    emit shapesChanged();
}

void MenuShape::setBorderWidth(int width)
{
    m_borderWidth = width;
    emit borderWidthChanged();
}

void MenuShape::setBorderColor(const QString &color)
{
    m_borderColor = color;
    emit borderColorChanged();
}

void MenuShape::setFillColor(const QString &color)
{
    m_fillColor = color;
    emit fillColorChanged();
}
