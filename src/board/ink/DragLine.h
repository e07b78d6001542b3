#pragma once

#include <QLineF>
#include <QObject>
#include <QPolygonF>
#include <QRectF>

// The frame around a selected line or arrow: the outline of the line (4 points, or 7 for an
// arrow), a dot at each end and a rotation handle on a stem from the line's middle. In shape
// mode (the default) the frame builds the outline itself from the ends; the engine switches it
// off and hands over the graphic's own outline.
class DragLine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool displayed READ displayed NOTIFY displayedChanged)
    Q_PROPERTY(double x1 READ x1 NOTIFY x1Changed)
    Q_PROPERTY(double y1 READ y1 NOTIFY y1Changed)
    Q_PROPERTY(double x2 READ x2 NOTIFY x2Changed)
    Q_PROPERTY(double y2 READ y2 NOTIFY y2Changed)
    Q_PROPERTY(double x READ x NOTIFY xChanged)
    Q_PROPERTY(double y READ y NOTIFY yChanged)
    Q_PROPERTY(double width READ width NOTIFY widthChanged)
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
    Q_PROPERTY(QList<QPointF> shapePoints READ shapePoints NOTIFY shapePointsChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY rotationChanged)
    Q_PROPERTY(int rotationLen READ rotationLen NOTIFY rotationLenChanged)
    Q_PROPERTY(int rotationRadius READ rotationRadius CONSTANT)
    Q_PROPERTY(double rotationX READ rotationX NOTIFY rotationXChanged)
    Q_PROPERTY(double rotationY READ rotationY NOTIFY rotationYChanged)
    Q_PROPERTY(double rotationX1 READ rotationX1 NOTIFY rotationX1Changed)
    Q_PROPERTY(double rotationY1 READ rotationY1 NOTIFY rotationY1Changed)
    Q_PROPERTY(double rotationX2 READ rotationX2 NOTIFY rotationX2Changed)
    Q_PROPERTY(double rotationY2 READ rotationY2 NOTIFY rotationY2Changed)

public:
    explicit DragLine(QObject *parent = nullptr);

    bool displayed() const { return m_displayed; }
    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    // The valid outline relative to (x, y); empty while there is none.
    QList<QPointF> shapePoints() const;
    double rotation() const { return m_rotation; }
    int rotationLen() const { return m_rotationLen; }
    int rotationRadius() const { return m_rotationRadius; }
    double rotationX() const { return m_rotationX; }
    double rotationY() const { return m_rotationY; }
    double rotationX1() const { return m_rotationX1; }
    double rotationY1() const { return m_rotationY1; }
    double rotationX2() const { return m_rotationX2; }
    double rotationY2() const { return m_rotationY2; }
    int graphicType() const { return m_graphicType; }
    bool shapeMode() const { return m_shapeMode; }

    Q_INVOKABLE void show(double x1, double y1, double x2, double y2, int lineWeight, int graphicType);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void updatePos(double deX, double deY);
    Q_INVOKABLE void updatePoint1(double deX, double deY);
    Q_INVOKABLE void updatePoint2(double deX, double deY);
    Q_INVOKABLE void updateRotation(double mouseX, double mouseY, int count);
    Q_INVOKABLE void updateRotationTo(double rotation);

    void setShapeMode(bool on) { m_shapeMode = on; }
    void setGeometry(const QRectF &rect, const QLineF &line, const QPolygonF &outline);
    void updateHandles();
    // 4 for a line, 7 for an arrow, else 0.
    int outlinePointCount() const;
    // The outline in canvas coordinates (for the colour bar's place).
    const QPointF *outlinePoints() const;

signals:
    void displayedChanged();
    void x1Changed();
    void y1Changed();
    void x2Changed();
    void y2Changed();
    void xChanged();
    void yChanged();
    void widthChanged();
    void heightChanged();
    void rotationChanged();
    void rotationXChanged();
    void rotationYChanged();
    void rotationX1Changed();
    void rotationY1Changed();
    void rotationX2Changed();
    void rotationY2Changed();
    void rotationLenChanged();
    void shapePointsChanged();

private:
    void buildOutline();
    void turnTo(double target);
    void emitEnds();
    void emitBox();
    void emitHandles();
    const QPolygonF &currentOutline() const { return m_graphicType == 3 ? m_arrowOutline : m_lineOutline; }
    bool currentValid() const { return m_graphicType == 3 ? m_arrowValid : m_lineValid; }

    bool m_displayed = false;
    double m_x1 = 0;
    double m_y1 = 0;
    double m_x2 = 0;
    double m_y2 = 0;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    double m_rotation = 0;
    int m_rotationLen = 16;
    int m_baseLen = 16;
    int m_rotationRadius = 8;
    double m_rotationX = 0;
    double m_rotationY = 0;
    double m_rotationX1 = 0;
    double m_rotationY1 = 0;
    double m_rotationX2 = 0;
    double m_rotationY2 = 0;
    int m_lineWeight = 0;
    int m_graphicType = 2;
    QPolygonF m_lineOutline;
    QPolygonF m_arrowOutline;
    bool m_lineValid = false;
    bool m_arrowValid = false;
    QLineF m_keptLine;
    double m_startRotation = 0;
    double m_pressX = 0;
    double m_pressY = 0;
    bool m_shapeMode = true;
};
