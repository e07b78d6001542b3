#pragma once

#include <QObject>
#include <QPointF>
#include <QStringList>

class IShapeObserver;

// The colour bar under a selected graphic: border width, border and fill colour, their two
// 13-colour palettes (the last three entries the user's own) and where the bar stands. Its
// setters store and emit only when the value changes.
class DragGraphicBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool displayed READ displayed NOTIFY displayedChanged)
    Q_PROPERTY(bool canFill READ canFill NOTIFY canFillChanged)
    Q_PROPERTY(bool canBorderSize READ canBorderSize NOTIFY canBorderSizeChanged)
    Q_PROPERTY(int graphicCount READ graphicCount NOTIFY graphicCountChanged)
    Q_PROPERTY(bool isCopy READ isCopy NOTIFY isCopyChanged)
    Q_PROPERTY(double x READ x NOTIFY xChanged)
    Q_PROPERTY(double y READ y NOTIFY yChanged)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(QString borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(QStringList borderColors READ borderColors NOTIFY borderColorsChanged)
    Q_PROPERTY(QString fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(QStringList fillColors READ fillColors NOTIFY fillColorsChanged)
    Q_PROPERTY(int borderColorFixedCount READ borderColorFixedCount CONSTANT)
    Q_PROPERTY(int fillColorFixedCount READ fillColorFixedCount CONSTANT)

public:
    explicit DragGraphicBar(QObject *parent = nullptr);

    bool displayed() const { return m_displayed; }
    bool canFill() const { return m_canFill; }
    bool canBorderSize() const { return m_canBorderSize; }
    int graphicCount() const { return m_graphicCount; }
    void setGraphicCount(int count);
    bool isCopy() const { return m_isCopy; }
    void setIsCopy(bool copy);
    double x() const { return m_x; }
    double y() const { return m_y; }
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    QString borderColor() const { return m_borderColor; }
    void setBorderColor(const QString &color);
    QString fillColor() const { return m_fillColor; }
    void setFillColor(const QString &color);
    QStringList borderColors() const { return m_borderColors; }
    QStringList fillColors() const { return m_fillColors; }
    int borderColorFixedCount() const { return m_borderColorFixedCount; }
    int fillColorFixedCount() const { return m_fillColorFixedCount; }
    double barWidth() const { return m_barWidth; }
    double barWidthNoFill() const { return m_barWidthNoFill; }

    // The bar's width with and without its fill section.
    Q_INVOKABLE void init(double _barWidth, double _barWidthNoFill);
    Q_INVOKABLE void show(bool _canFill, bool _canBorderSize);
    Q_INVOKABLE void show(bool _canFill);
    Q_INVOKABLE void hide();
    // Places the bar 10 below the lowest of the points of a line or stroke, beside the lowest
    // point when the bar cannot stand centred over it.
    void locationLine(const QPointF *points, int pCount, double lineX1, double lineY1, double lineX2,
                      double lineY2);
    // Places the bar 10 below a rectangle turned by rotation degrees about its centre.
    Q_INVOKABLE void locationRectangle(double _x, double _y, double _width, double _height, double _rotation);
    Q_INVOKABLE void editBorderColor(QString color, int index);
    Q_INVOKABLE void editFillColor(QString color, int index);

    void setCustomColors(QString b1, QString b2, QString b3, QString f1, QString f2, QString f3);
    // Borrowed; the page that embeds the ink outlives the bar.
    void setShapeObserver(IShapeObserver *observer) { m_shapeObserver = observer; }

signals:
    void displayedChanged();
    void canFillChanged();
    void canBorderSizeChanged();
    void graphicCountChanged();
    void isCopyChanged();
    void xChanged();
    void yChanged();
    void borderWidthChanged();
    void borderColorChanged();
    void borderColorsChanged();
    void fillColorChanged();
    void fillColorsChanged();

private:
    double applicableWidth() const { return m_canFill ? m_barWidth : m_barWidthNoFill; }
    // x for a bar of width w under a shape centred at centre whose lowest point is at xLow.
    static double besideLowest(double centre, double xLow, double w);
    void place(double x, double y);

    bool m_displayed = false;
    bool m_canFill = false;
    bool m_canBorderSize = false;
    double m_x = 0;
    double m_y = 0;
    int m_graphicCount = 0;
    bool m_isCopy = false;
    int m_borderWidth = 6;
    QString m_borderColor = QStringLiteral("#ed1c24");
    QString m_fillColor;
    QStringList m_borderColors;
    QStringList m_fillColors;
    int m_borderColorFixedCount;
    int m_fillColorFixedCount;
    double m_barWidth = 0;
    double m_barWidthNoFill = 0;
    IShapeObserver *m_shapeObserver = nullptr;
};
