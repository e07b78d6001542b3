#pragma once

#include "board/ink/IPenObserver.h"
#include "board/ink/IShapeObserver.h"
#include "board/ink/InkManager.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class DictImageProvider;
class IPictureActivities;
class Notice_Floating;
class QQmlEngine;
class QQuickCloseEvent;
#include <QQuickWindow>

// Screen annotation: a transparent, frameless, always-on-top window over the primary screen in
// which the teacher draws on the live desktop. The ink outlives the window. On demand the desktop
// is frozen into the "postil" image provider, so that a region of it can be cut with the ink.
class PostilModule : public QObject, public IPenObserver, public IShapeObserver
{
    Q_OBJECT
    Q_PROPERTY(int imageKey READ imageKey NOTIFY imageKeyChanged)
    Q_PROPERTY(QVariant postilWindow READ postilWindowVariant NOTIFY postilWindowChanged)
    Q_PROPERTY(InkManager *ink READ ink CONSTANT)
    Q_PROPERTY(bool mousePicked READ mousePicked WRITE setMousePicked NOTIFY mousePickedChanged)
    Q_PROPERTY(int screenWidth READ screenWidth NOTIFY screenWidthChanged)
    Q_PROPERTY(int screenHeight READ screenHeight NOTIFY screenHeightChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(double startX READ startX WRITE setStartX NOTIFY startXChanged)
    Q_PROPERTY(double startY READ startY WRITE setStartY NOTIFY startYChanged)
    Q_PROPERTY(double startWidth READ startWidth WRITE setStartWidth NOTIFY startWidthChanged)
    Q_PROPERTY(double startHeight READ startHeight WRITE setStartHeight NOTIFY startHeightChanged)
    Q_PROPERTY(int startDirection READ startDirection WRITE setStartDirection NOTIFY startDirectionChanged)

public:
    using ScreenGrab = std::function<QImage()>;

    PostilModule(const QString &windowUrl, DictImageProvider *provider, QObject *parent = nullptr);
    ~PostilModule() override;

    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    void setScreenGrab(ScreenGrab grab) { m_grab = std::move(grab); }
    // How long the window stays hidden before the desktop is grabbed.
    void setSnipWait(int ms) { m_snipWait = ms; }
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    void setActivities(IPictureActivities *activities) { m_activities = activities; }
    Notice_Floating *notice() const { return m_notice; }
    IPictureActivities *activities() const { return m_activities; }
    int minSize() const { return 10; }

    int imageKey() const { return m_imageKey; }
    QQuickWindow *postilWindow() const { return m_window; }
    QVariant postilWindowVariant() const;
    InkManager *ink() { return &m_ink; }
    bool mousePicked() const { return m_mousePicked; }
    void setMousePicked(bool value);
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    bool started() const { return m_started; }
    double startX() const { return m_startX; }
    void setStartX(double value);
    double startY() const { return m_startY; }
    void setStartY(double value);
    double startWidth() const { return m_startWidth; }
    void setStartWidth(double value);
    double startHeight() const { return m_startHeight; }
    void setStartHeight(double value);
    int startDirection() const { return m_startDirection; }
    void setStartDirection(int value);

    // The snip picture under key, owned by the provider; null when absent.
    QPixmap *pixmap(int key) const;

    Q_INVOKABLE void display();
    Q_INVOKABLE void snipEnter();
    Q_INVOKABLE void snipLeave();

    void penColorEdited(QString color, int customIndex) override;
    void borderColorEdited(QString color, int customIndex) override;
    void fillColorEdited(QString color, int customIndex) override;

public slots:
    void onPostilClosing(QQuickCloseEvent *event);

signals:
    void imageKeyChanged();
    void postilWindowChanged();
    void mousePickedChanged();
    void screenWidthChanged();
    void screenHeightChanged();
    void startedChanged();
    void startXChanged();
    void startYChanged();
    void startWidthChanged();
    void startHeightChanged();
    void startDirectionChanged();

private:
    void setImageKey(int key);
    void writeColor(int key, const QString &color);

    QString m_windowUrl;
    DictImageProvider *m_provider;
    QQmlEngine *m_engine = nullptr;
    ScreenGrab m_grab;
    int m_snipWait = 100;
    Notice_Floating *m_notice = nullptr;
    IPictureActivities *m_activities = nullptr;

    int m_imageKey = 0;
    QPointer<QQuickWindow> m_window;
    InkManager m_ink;
    bool m_mousePicked = false;
    int m_screenWidth = 1280;
    int m_screenHeight = 720;
    bool m_started = false;
    double m_startX = 0;
    double m_startY = 0;
    double m_startWidth = 0;
    double m_startHeight = 0;
    int m_startDirection = 0;
};
