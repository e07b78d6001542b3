#pragma once

#include "core/IScreenShotHotkeys.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>

class DictImageProvider;
class InkManager;
class IPictureActivities;
class Notice_Floating;
class QHotkeyFilter;
class QQmlEngine;
class QQuickCloseEvent;
class QWindow;

// The snip-and-paste tool. The snip hot key freezes the primary screen into a full-screen
// screenshot window (its picture in the "screenshot" image provider under a numeric id); the
// paste hot key turns the selection made there, with its ink, into a small floating window that
// stays on top. Every open window is kept under the id of its picture.
class ScreenShotModule : public QObject, public IScreenShotHotkeys
{
    Q_OBJECT
    Q_PROPERTY(int pastingId READ pastingId WRITE setPastingId NOTIFY pastingIdChanged)
    Q_PROPERTY(bool saveDirInited READ saveDirInited NOTIFY saveDirInitedChanged)
    Q_PROPERTY(QString saveDir READ saveDir CONSTANT)
    Q_PROPERTY(int minSize READ minSize CONSTANT)
    Q_PROPERTY(QVariant rectangle READ rectangle WRITE setRectangle NOTIFY rectangleChanged)
    Q_PROPERTY(InkManager *ink READ ink WRITE setInk NOTIFY inkChanged)

public:
    // The whole primary screen as a picture; null when it could not be taken.
    using ScreenGrab = std::function<QImage()>;

    ScreenShotModule(const QString &screenshotUrl, const QString &pasteUrl, DictImageProvider *provider,
                     QHotkeyFilter *hotkeys, QObject *parent = nullptr);
    ~ScreenShotModule() override;

    // The engine the windows are made in; the capture (the X11 grab of the primary screen unless
    // replaced); where notices go; the session's activities (may stay null).
    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    void setScreenGrab(ScreenGrab grab) { m_grab = std::move(grab); }
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    void setActivities(IPictureActivities *activities) { m_activities = activities; }
    Notice_Floating *notice() const { return m_notice; }
    IPictureActivities *activities() const { return m_activities; }

    int pastingId() const { return m_pastingId; }
    void setPastingId(int id);
    bool saveDirInited() const { return m_saveDirInited; }
    QString saveDir();
    int minSize() const { return 10; }
    QVariant rectangle() const { return m_rectangle; }
    void setRectangle(const QVariant &rectangle);
    InkManager *ink() const { return m_ink; }
    void setInk(InkManager *ink);

    // IScreenShotHotkeys: the snip and paste keys of the settings file, registered again.
    void registerHotkeys() override;

    Q_INVOKABLE void display();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void closeWindow(int id);
    // Closes every open window (the floating-window close registry runs it).
    void closeAllWindows();

    // For the pages.
    QPixmap *pixmap(int id) const;
    QWindow *window(int id) const { return m_windows.value(id); }
    QRect pasteRect() const { return m_pasteRect; }
    Q_INVOKABLE int screenshotId() const { return m_screenshotId; }
    int windowCount() const { return m_windows.size(); }

    // The X11 grab of the primary screen without the pointer, or the toolkit's grab when X11 cannot
    // be captured.
    static QImage grabPrimaryScreen();

public slots:
    void onWindowClosing(QQuickCloseEvent *event);

signals:
    void pastingIdChanged();
    void saveDirInitedChanged();
    void rectangleChanged();
    void inkChanged();

private:
    int freshKey() const;
    QWindow *createWindow(const QString &url, int id);
    void forget(QWindow *window);

    QString m_screenshotUrl;
    QString m_pasteUrl;
    DictImageProvider *m_provider;
    QHotkeyFilter *m_hotkeys;
    QQmlEngine *m_engine = nullptr;
    ScreenGrab m_grab;
    Notice_Floating *m_notice = nullptr;
    IPictureActivities *m_activities = nullptr;

    int m_pastingId = 0;
    bool m_saveDirInited = false;
    QString m_saveDir;
    QVariant m_rectangle;
    QPointer<InkManager> m_ink;
    int m_screenshotId = 0;
    QMap<int, QWindow *> m_windows;
    QRect m_pasteRect;
    const char *m_idProperty = "imageId";
};
