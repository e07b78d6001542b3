#pragma once

#include <QPoint>
#include <QQuickWindow>
#include <QRect>
#include <QSize>

// A Qt Quick window without the system frame: it moves by its own caption strip, resizes by its own
// borders, maximises on a double-click of the caption and comes to the front when pressed, as a
// window manager's frame would bring it.
class FramelessWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(bool movable READ movable WRITE setMovable NOTIFY movableChanged)
    Q_PROPERTY(bool resizable READ resizable WRITE setResizable NOTIFY resizableChanged)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(int headerHeight READ headerHeight WRITE setHeaderHeight NOTIFY headerHeightChanged)
    Q_PROPERTY(bool contentScaled READ contentScaled WRITE setContentScaled NOTIFY contentScaledChanged)
    Q_PROPERTY(int defaultHeight READ defaultHeight WRITE setDefaultHeight NOTIFY defaultHeightChanged)
    Q_PROPERTY(int defaultWidth READ defaultWidth WRITE setDefaultWidth NOTIFY defaultWidthChanged)
    Q_PROPERTY(int leftMargin READ leftMargin WRITE setLeftMargin NOTIFY leftMarginChanged)
    Q_PROPERTY(int rightMargin READ rightMargin WRITE setRightMargin NOTIFY rightMarginChanged)
    Q_PROPERTY(bool showPopup READ showPopup WRITE setShowPopup NOTIFY showPopupChanged)
    Q_PROPERTY(bool showTaskbar READ showTaskbar WRITE setShowTaskbar NOTIFY showTaskbarChanged)
    // A caption drag never moves any part of the window off the screen's available area (a window
    // larger than the area keeps its top-left corner in it): its tools stay where they can be reached.
    Q_PROPERTY(bool staysOnScreen READ staysOnScreen WRITE setStaysOnScreen NOTIFY staysOnScreenChanged)
public:
    // Numbered like a keypad; 5 is the caption, 10 the rest of the window.
    enum Region {
        TopLeft = 1, Top = 2, TopRight = 3, Left = 4, Caption = 5,
        Right = 6, BottomLeft = 7, Bottom = 8, BottomRight = 9, Client = 10
    };
    Q_ENUM(Region)

    explicit FramelessWindow(QWindow *parent = nullptr);
    ~FramelessWindow() override;

    // Registers the type as QML module "FramelessWindow" 1.0, with the window properties that
    // Qt added to QWindow and QQuickWindow in later revisions (visibility among them): without
    // them a page could not tell a maximised window from a normal one.
    static void registerQmlType();

    bool movable() const { return m_movable; }
    void setMovable(bool value);
    bool resizable() const { return m_resizable; }
    void setResizable(bool value);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value);
    int headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(int value);
    bool contentScaled() const { return m_contentScaled; }
    void setContentScaled(bool value);
    int defaultHeight() const { return m_defaultHeight; }
    void setDefaultHeight(int value);
    int defaultWidth() const { return m_defaultWidth; }
    void setDefaultWidth(int value);
    int leftMargin() const { return m_leftMargin; }
    void setLeftMargin(int value);
    int rightMargin() const { return m_rightMargin; }
    void setRightMargin(int value);
    bool showPopup() const { return m_showPopup; }
    void setShowPopup(bool value);
    bool showTaskbar() const { return m_showTaskbar; }
    void setShowTaskbar(bool value);
    bool staysOnScreen() const { return m_staysOnScreen; }
    void setStaysOnScreen(bool value);

    Q_INVOKABLE void toCenter();
    Q_INVOKABLE void toLeft();
    Q_INVOKABLE void toRight();

    // The region a window point falls in, bands first, then the caption area.
    Region regionAt(const QPoint &pos) const;
    Region currentRegion() const { return m_region; }
    // The part of the caption strip that moves the window, for the current size and settings.
    QRect captionArea() const;

signals:
    void movableChanged();
    void resizableChanged();
    void borderWidthChanged();
    void headerHeightChanged();
    void contentScaledChanged();
    void defaultHeightChanged();
    void defaultWidthChanged();
    void leftMarginChanged();
    void rightMarginChanged();
    void showPopupChanged();
    void showTaskbarChanged();
    void staysOnScreenChanged();
    void lostFocused();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    double contentScale() const;
    void updateCursor(Region region);
    void dragCaption(const QPoint &globalPos);
    void resizeBy(const QPoint &globalPos);
    void placeAt(int x, int y);

    int m_borderWidth = 8;
    int m_headerHeight = 0;
    bool m_contentScaled = false;
    int m_defaultHeight = 1080;
    int m_defaultWidth = 1920;
    int m_leftMargin = 70;
    int m_rightMargin = 160;
    bool m_movable = false;
    bool m_resizable = true;
    Region m_region = Caption;
    QPoint m_pressPoint;
    QPoint m_windowOrigin;
    QSize m_sizeAtPress;
    bool m_showPopup = false;
    bool m_showTaskbar = false;
    bool m_staysOnScreen = false;
};
