#include "core/FramelessWindow.h"

#include "core/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QScreen>

namespace {

// Set when any frameless window showed a resize cursor, so that the next window that finds the
// cursor in its client area hands the shape back to Qt Quick.
bool resizeCursorSet = false;

Qt::CursorShape cursorOf(FramelessWindow::Region region)
{
    switch (region) {
    case FramelessWindow::TopLeft:
    case FramelessWindow::BottomRight:
        return Qt::SizeFDiagCursor;
    case FramelessWindow::TopRight:
    case FramelessWindow::BottomLeft:
        return Qt::SizeBDiagCursor;
    case FramelessWindow::Top:
    case FramelessWindow::Bottom:
        return Qt::SizeVerCursor;
    case FramelessWindow::Left:
    case FramelessWindow::Right:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

bool isMaximisedOrFullScreen(const QWindow *window)
{
    const QWindow::Visibility v = window->visibility();
    return v == QWindow::Maximized || v == QWindow::FullScreen;
}

} // namespace

FramelessWindow::FramelessWindow(QWindow *parent) : QQuickWindow(parent)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
}

FramelessWindow::~FramelessWindow() = default;

void FramelessWindow::setMovable(bool value)
{
    if (m_movable == value)
        return;
    m_movable = value;
    emit movableChanged();
}

void FramelessWindow::setResizable(bool value)
{
    if (m_resizable == value)
        return;
    m_resizable = value;
    emit resizableChanged();
}

void FramelessWindow::setBorderWidth(int value)
{
    m_borderWidth = value;
    emit borderWidthChanged();
}

void FramelessWindow::setHeaderHeight(int value)
{
    m_headerHeight = value;
    emit headerHeightChanged();
}

void FramelessWindow::setContentScaled(bool value)
{
    m_contentScaled = value;
    emit contentScaledChanged();
}

void FramelessWindow::setDefaultHeight(int value)
{
    if (m_defaultHeight == value)
        return;
    m_defaultHeight = value;
    emit defaultHeightChanged();
}

void FramelessWindow::setDefaultWidth(int value)
{
    if (m_defaultWidth == value)
        return;
    m_defaultWidth = value;
    emit defaultWidthChanged();
}

void FramelessWindow::setLeftMargin(int value)
{
    if (m_leftMargin == value)
        return;
    m_leftMargin = value;
    emit leftMarginChanged();
}

void FramelessWindow::setRightMargin(int value)
{
    if (m_rightMargin == value)
        return;
    m_rightMargin = value;
    emit rightMarginChanged();
}

void FramelessWindow::setShowPopup(bool value)
{
    m_showPopup = value;
    emit showPopupChanged();
}

void FramelessWindow::setShowTaskbar(bool value)
{
    m_showTaskbar = value;
    if (value)
        setFlags(flags() | Qt::FramelessWindowHint);
    else
        setFlags(Qt::FramelessWindowHint);
    emit showTaskbarChanged();
}

void FramelessWindow::registerQmlType()
{
    qmlRegisterType<FramelessWindow>("FramelessWindow", 1, 0, "FramelessWindow");
    qmlRegisterRevision<QWindow, 1>("FramelessWindow", 1, 0);
    qmlRegisterRevision<QQuickWindow, 1>("FramelessWindow", 1, 0);
}

void FramelessWindow::setStaysOnScreen(bool value)
{
    if (m_staysOnScreen == value)
        return;
    m_staysOnScreen = value;
    emit staysOnScreenChanged();
}

double FramelessWindow::contentScale() const
{
    if (!m_contentScaled || m_defaultWidth <= 0)
        return 1.0;
    return static_cast<double>(minimumWidth()) / m_defaultWidth;
}

QRect FramelessWindow::captionArea() const
{
    // Worked out on each use, so it always matches the current width, margins and minimum width,
    // whatever order QML sets them in and before a resize has been announced.
    const double s = contentScale();
    const int left = m_borderWidth + static_cast<int>(m_leftMargin * s);
    const int captionWidth = width() - static_cast<int>((2 * m_borderWidth + m_leftMargin + m_rightMargin) * s);
    return QRect(left, m_borderWidth, captionWidth, m_headerHeight - m_borderWidth);
}

FramelessWindow::Region FramelessWindow::regionAt(const QPoint &pos) const
{
    const int x = pos.x();
    const int y = pos.y();
    const int w = width();
    const int h = height();
    const int b = m_borderWidth;
    const bool leftBand = x >= 0 && x <= b;
    const bool rightBand = x >= w - b && x <= w;
    const bool middleX = x > b && x < w - b;
    const bool topBand = y >= 0 && y <= b;
    const bool bottomBand = y >= h - b && y <= h;
    const bool middleY = y > b && y < h - b;
    if (leftBand && topBand)
        return TopLeft;
    if (middleX && topBand)
        return Top;
    if (rightBand && topBand)
        return TopRight;
    if (leftBand && middleY)
        return Left;
    if (rightBand && middleY)
        return Right;
    if (leftBand && bottomBand)
        return BottomLeft;
    if (middleX && bottomBand)
        return Bottom;
    if (rightBand && bottomBand)
        return BottomRight;
    if (captionArea().contains(pos))
        return Caption;
    return Client;
}

void FramelessWindow::updateCursor(Region region)
{
    if (region == Caption || region == Client) {
        if (resizeCursorSet) {
            unsetCursor();
            resizeCursorSet = false;
        }
        return;
    }
    setCursor(QCursor(cursorOf(region)));
    resizeCursorSet = true;
}

void FramelessWindow::placeAt(int x, int y)
{
    setPosition(x, y);
    raise();
    requestActivate();
}

void FramelessWindow::toCenter()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    placeAt((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void FramelessWindow::toLeft()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    placeAt(0, (screen.height() - height()) / 2);
}

void FramelessWindow::toRight()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    placeAt(screen.width() - width(), (screen.height() - height()) / 2);
}

bool FramelessWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        requestActivate();
        break;
    case QEvent::FocusOut:
        if (m_showPopup) {
            close();
            return true;
        }
        emit lostFocused();
        break;
    default:
        break;
    }
    return QQuickWindow::event(event);
}

void FramelessWindow::mousePressEvent(QMouseEvent *event)
{
    // Without a window manager (or under one that leaves it to the window) a press on a window
    // under another would not bring it up: the launcher would go on hiding the console's controls
    // and a menu opened here would open under the windows over it.
    raise();
    m_movable = true;
    m_pressPoint = event->globalPos();
    m_windowOrigin = position();
    m_sizeAtPress = size();
    event->setAccepted(false);
    QQuickWindow::mousePressEvent(event);
}

void FramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_movable = false;
    m_windowOrigin = position();
    QQuickWindow::mouseReleaseEvent(event);
}

void FramelessWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_region == Caption && m_resizable) {
        if (isMaximisedOrFullScreen(this))
            showNormal();
        else if (windowState() == Qt::WindowNoState)
            showMaximized();
        // The press that follows must not drag the window it just resized.
        m_region = Client;
    }
    QQuickWindow::mouseDoubleClickEvent(event);
}

void FramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_region = regionAt(event->pos());
        if (m_resizable)
            updateCursor(m_region);
    } else if (m_movable && m_region == Caption && m_headerHeight > 0) {
        dragCaption(event->globalPos());
    } else if (m_resizable && m_region != Caption) {
        resizeBy(event->globalPos());
    }
    QQuickWindow::mouseMoveEvent(event);
}

void FramelessWindow::dragCaption(const QPoint &globalPos)
{
    if (isMaximisedOrFullScreen(this) && m_resizable) {
        const double oldWidth = width();
        const double oldHeight = height();
        showNormal();
        // Keep the grab point at the same relative place of the restored window.
        m_windowOrigin.setX(static_cast<int>(m_pressPoint.x() - m_pressPoint.x() * (width() / oldWidth)));
        m_windowOrigin.setY(static_cast<int>(m_pressPoint.y() - m_pressPoint.y() * (height() / oldHeight)));
    }
    QPoint cursor = globalPos;
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s->availableGeometry();
    cursor.setX(qBound(area.left(), cursor.x(), area.left() + area.width()));
    cursor.setY(qBound(area.top(), cursor.y(), area.top() + area.height()));
    const QPoint to = m_windowOrigin + (cursor - m_pressPoint);
    setPosition(m_staysOnScreen ? WindowPlacement::keepInside(area, QRect(to, size())) : to);
}

void FramelessWindow::resizeBy(const QPoint &globalPos)
{
    const QPoint d = globalPos - m_pressPoint;
    if (d.isNull() || m_region == Caption || m_region == Client)
        return;
    const int w = m_sizeAtPress.width();
    const int h = m_sizeAtPress.height();
    const QPoint origin = m_windowOrigin;
    const QPoint current = position();
    QRect target;
    switch (m_region) {
    case TopLeft:     target = QRect(origin + d, QSize(w - d.x(), h - d.y())); break;
    case Top:         target = QRect(origin + QPoint(0, d.y()), QSize(w, h - d.y())); break;
    case TopRight:    target = QRect(origin + QPoint(0, d.y()), QSize(w + d.x(), h - d.y())); break;
    case Left:        target = QRect(origin + QPoint(d.x(), 0), QSize(w - d.x(), h)); break;
    case Right:       target = QRect(current, QSize(w + d.x(), h)); break;
    case BottomLeft:  target = QRect(origin + QPoint(d.x(), 0), QSize(w - d.x(), h + d.y())); break;
    case Bottom:      target = QRect(current, QSize(w, h + d.y())); break;
    case BottomRight: target = QRect(current, QSize(w + d.x(), h + d.y())); break;
    default: return;
    }

    int x = target.x();
    int y = target.y();
    int newWidth = target.width();
    int newHeight = target.height();
    if (newWidth <= minimumWidth()) {
        newWidth = minimumWidth();
        // A drag of the left edge past the minimum holds the right edge where it was.
        if (x != origin.x())
            x = origin.x() + w - minimumWidth();
    }
    if (newHeight <= minimumHeight()) {
        newHeight = minimumHeight();
        if (y != origin.y())
            y = origin.y() + h - minimumHeight();
    }
    setVisibility(QWindow::Windowed);
    setGeometry(x, y, newWidth, newHeight);
    update();
}
