#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

// The shape tool: which shapes are offered (graphicType values), the chosen one, border width
// and colour, fill colour ("" for none). Setters store and emit every time.
class MenuShape : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shapeDrawAndReselect READ shapeDrawAndReselect WRITE setShapeDrawAndReselect NOTIFY
                   shapeDrawAndReselectChanged)
    Q_PROPERTY(int selectedShape READ selectedShape WRITE setSelectedShape NOTIFY selectedShapeChanged)
    Q_PROPERTY(QVariantList shapes READ shapes NOTIFY shapesChanged)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(QString borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(QString fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)

public:
    explicit MenuShape(QObject *parent = nullptr);

    bool shapeDrawAndReselect() const { return m_shapeDrawAndReselect; }
    void setShapeDrawAndReselect(bool reselect);
    int selectedShape() const { return m_selectedShape; }
    void setSelectedShape(int shape);
    QVariantList shapes() const;
    // The offered shapes (the paste window and the screenshot page offer 6, 8, 2, 3).
    void setShapes(const QList<int> &shapes);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    QString borderColor() const { return m_borderColor; }
    void setBorderColor(const QString &color);
    QString fillColor() const { return m_fillColor; }
    void setFillColor(const QString &color);

signals:
    void shapeDrawAndReselectChanged();
    void selectedShapeChanged();
    void shapesChanged();
    void borderWidthChanged();
    void borderColorChanged();
    void fillColorChanged();

private:
    bool m_shapeDrawAndReselect = true;
    int m_selectedShape = 6;
    QList<int> m_shapes = {6, 7, 8, 9, 3, 2};
    int m_borderWidth = 6;
    QString m_borderColor = QStringLiteral("#ed1c24");
    QString m_fillColor;
};
