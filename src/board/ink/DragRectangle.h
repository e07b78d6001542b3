#pragma once

#include <QObject>

// The frame around a selected rectangle-family shape, stroke or mosaic: the box (before its
// rotation), the outer box around the turned box, four corner dots and a rotation handle. QML
// binds to the read-only properties and forwards the user's drags to the ink manager; the
// editing gestures call the update operations so that the frame follows the graphic.
//
// In box mode (the default) the frame derives its outer box itself; the engine switches it off
// and sets the outer box from the graphic.
class DragRectangle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool displayed READ displayed NOTIFY displayedChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY rotationChanged)
    Q_PROPERTY(bool canRotation READ canRotation NOTIFY canRotationChanged)
    Q_PROPERTY(bool canResize READ canResize NOTIFY canResizeChanged)
    Q_PROPERTY(int rotationLen READ rotationLen CONSTANT)
    Q_PROPERTY(int rotationRadius READ rotationRadius CONSTANT)
    Q_PROPERTY(double rotationX READ rotationX NOTIFY rotationXChanged)
    Q_PROPERTY(double rotationY READ rotationY NOTIFY rotationYChanged)
    Q_PROPERTY(double x READ x NOTIFY xChanged)
    Q_PROPERTY(double y READ y NOTIFY yChanged)
    Q_PROPERTY(double width READ width NOTIFY widthChanged)
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
    Q_PROPERTY(double cX READ cX NOTIFY cXChanged)
    Q_PROPERTY(double cY READ cY NOTIFY cYChanged)
    Q_PROPERTY(double cWidth READ cWidth NOTIFY cWidthChanged)
    Q_PROPERTY(double cHeight READ cHeight NOTIFY cHeightChanged)

public:
    explicit DragRectangle(QObject *parent = nullptr);

    bool displayed() const { return m_displayed; }
    double rotation() const { return m_rotation; }
    bool canRotation() const { return m_canRotation; }
    bool canResize() const { return m_canResize; }
    int rotationLen() const { return m_rotationLen; }
    int rotationRadius() const { return m_rotationRadius; }
    double rotationX() const { return m_rotationX; }
    double rotationY() const { return m_rotationY; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    double cX() const { return m_cX; }
    double cY() const { return m_cY; }
    double cWidth() const { return m_cWidth; }
    double cHeight() const { return m_cHeight; }
    bool boxMode() const { return m_boxMode; }

    // A NaN rotation shows the frame without a rotation handle.
    Q_INVOKABLE void show(double x, double y, double width, double height, double rotation, bool canResize);
    Q_INVOKABLE void show(double x, double y, double width, double height, double rotation);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void updatePos(double deX, double deY);
    // A corner drag that keeps the opposite corner where it stands on screen; sides stay at
    // least 10 long.
    Q_INVOKABLE void updateDiag(bool isLeft, double deX, bool isTop, double deY, int count);
    Q_INVOKABLE void updateRotation(double mouseX, double mouseY, int count);
    // NaN steps to the next quarter turn.
    Q_INVOKABLE void updateRotationTo(double rotation);

    void setBoxMode(bool on) { m_boxMode = on; }
    void setOuterBox(double x, double y, double width, double height);

signals:
    void displayedChanged();
    void rotationChanged();
    void canRotationChanged();
    void canResizeChanged();
    void rotationXChanged();
    void rotationYChanged();
    void xChanged();
    void yChanged();
    void widthChanged();
    void heightChanged();
    void cXChanged();
    void cYChanged();
    void cWidthChanged();
    void cHeightChanged();

private:
    void updateOuterBox();
    void updateHandle();

    bool m_displayed = false;
    double m_rotation = 0;
    bool m_canRotation = false;
    bool m_canResize = true;
    int m_rotationLen = 16;
    int m_rotationRadius = 8;
    double m_rotationX = 0;
    double m_rotationY = 0;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    double m_cX = 0;
    double m_cY = 0;
    double m_cWidth = 0;
    double m_cHeight = 0;
    double m_x0 = 0;
    double m_y0 = 0;
    double m_width0 = 0;
    double m_height0 = 0;
    double m_angle0 = 0;
    double m_radius0 = 0;
    double m_startRotation = 0;
    double m_pressX = 0;
    double m_pressY = 0;
    bool m_boxMode = true;
};

// The quarter-turn step of both frames: the next multiple of 90 above the rotation.
double nextQuarterTurn(double rotation);
