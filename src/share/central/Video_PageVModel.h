#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class MediaPlayer;
class Notice_Floating;
class RawVideoFrame;
class VideoLiveModule;
class VideoSyncPart;
class YUV420_Render;

// The view model of the teacher's video page: it plays a local file or a network stream in a
// player of its own, and while the live video runs ("网络影院") the file it opens goes to the live
// module, which broadcasts it; while a synchronised video runs its controls act on that one. A file
// that cannot be opened is told on the console's notices. Made by the page, GUI thread.
class Video_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY nameFiltersChanged)
    // Where the file chooser opens: the user's videos folder when there is one, else the home folder.
    Q_PROPERTY(QUrl mediaFolder READ mediaFolder CONSTANT)
    Q_PROPERTY(MediaPlayer *player READ player NOTIFY playerChanged)
    Q_PROPERTY(QString testStreamUri READ testStreamUri CONSTANT)
public:
    static constexpr int StreamBufferBytes = 2097152;
    // Once the page draws a film, the threads that draw the windows run this many nice steps below
    // the GUI thread, where the players' threads run: on a busy PC the teacher's picture on the
    // page is what waits and drops, never the sound the players write on time.
    static constexpr int DrawingNiceSteps = 10;

    explicit Video_PageVModel(QObject *parent = nullptr);
    ~Video_PageVModel() override;

    QStringList nameFilters() const { return m_nameFilters; }
    QUrl mediaFolder() const;
    MediaPlayer *player() const;
    QString testStreamUri() const { return QString(); }

    // Tests without a QML engine hand in the services the page finds as singletons.
    void setServices(VideoLiveModule *live, VideoSyncPart *sync, Notice_Floating *notice);

    Q_INVOKABLE void componentLoad();
    // The page's renderer (a YUV420_Render): the page's own pictures and the live video's go to it
    // straight from C++; it is cleared whenever the page shows another player.
    Q_INVOKABLE void attachRender(QObject *render);
    Q_INVOKABLE void fileOpen(QString filePath);
    Q_INVOKABLE void streamOpen(const QString &url);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void tryMute(bool flag);
    Q_INVOKABLE void tryVolume(double volume);
    Q_INVOKABLE void trySeek(qlonglong currentTime);

signals:
    void nameFiltersChanged();
    void playerChanged();
    // data wraps the page's own picture, valid until the next receiveFrame.
    void receiveFrame(int width, int height, const QByteArray &data);
    void openSuccees();

public slots:
    void onPlayerReplace();
    void onLiveStartedChanged();
    void onPresented();
    void onOpenFinished();

private:
    bool syncRunning() const;
    bool liveRunning() const;
    void openMedia(const QString &source, bool isFile);
    // Before the page's first picture: the drawing threads the windows have by then yield.
    void yieldDrawing();
    void tellOpenFailed(const QString &source);
    // The screen drops the picture it shows: a film closed, or another one asked for, leaves none
    // behind (a file that cannot be opened, or one without pictures, would show it on).
    void clearScreen();

    std::unique_ptr<MediaPlayer> m_ownPlayer;
    QPointer<VideoLiveModule> m_live;
    QPointer<VideoSyncPart> m_sync;
    QPointer<Notice_Floating> m_notice;
    bool m_loaded = false;
    QString m_opening;
    QStringList m_nameFilters;
    std::unique_ptr<RawVideoFrame> m_shownFrame;
    QPointer<YUV420_Render> m_render;
    QMetaObject::Connection m_ownRender;
    QMetaObject::Connection m_liveRender;
    QMetaObject::Connection m_liveDrawing;
    bool m_drawingYielded = false;
};
