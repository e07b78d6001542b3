#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "media/codec/RawVideoFrame.h"
#include "media/player/IMediaObserver.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/DispatchCounter.h"
#include "net/base/RingQueue.h"
#include "share/stream/SoundSendStream.h"
#include "share/stream/VideoSendStream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class BasicCommand;
class CentralSeat_VModel;
class MediaPlayer;
class MemberPart;
class P2pRtpExHandle;
class RtpDistributer;
class Rtp_AudioEncoder;
class Rtp_VideoEncoder;
class SeatHostWorker;

// The teacher's live video ("网络影院", activity kind 8): the file the video page opens is played
// by this module's own player, whose pictures go to a picture stream (VideoSendStream, which codes
// them at most 1280 x 720) and whose sound goes beside them (SoundSendStream): one RTP stream of H.264
// and Speex to a random multicast group, with one retransmission server and the seats' relay plan.
// Every opened file, and every play after the file ended, is a broadcast session of its own (a new
// stream id, group and server run); the seats ticked in the seat choice are told each session
// (command 162), an unticked one is told it ended ({0, 0}). After the file played to its end the
// last picture goes out once a second as a key frame, so a seat that joins late still sees it. GUI
// thread, but for the media observer, which the player calls on its play thread.
class VideoLiveModule : public QObject, public IMediaObserver, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(MediaPlayer *player READ player CONSTANT)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(QString heldBy READ heldBy NOTIFY heldByChanged)
public:
    static constexpr int PayloadSize = 1022;
    static constexpr int RawRingSlots = 5;
    static constexpr int PacketRingSlots = 3;
    static constexpr int MaxWidth = 1280;
    static constexpr int MaxHeight = 720;
    static constexpr int RefreshMs = 1000;
    // The picture encoder runs this many nice steps below the player that feeds it: on a busy PC
    // the teacher's own play (reading, decoding, sound) keeps its time and the seats get fewer
    // pictures, instead of the encoding starving the reading and with it every sound.
    static constexpr int EncoderNiceSteps = 10;

    VideoLiveModule(SeatHostWorker *seatHost, MemberPart *roster, QObject *parent = nullptr);
    ~VideoLiveModule() override;

    bool started() const { return m_started; }
    // The other activity that keeps begin() from starting, as the video page's greyed button
    // names it; empty while none runs or while this one runs.
    QString heldBy() const;
    bool playing() const { return m_playing; }
    bool allChildrenChecked() const { return m_allChecked; }
    bool anyChildChecked() const { return m_anyChecked; }
    MediaPlayer *player() const { return m_player.get(); }

    // While started: plays the file on the seats (the current session ends first). A file that
    // cannot be opened is told through `openFailed` and starts nothing on the seats.
    void openFile(const QString &path);
    void setMulticastIp(const QString &address) { m_localAddress = address; }
    QString localAddress() const { return m_localAddress; }
    // In the class session: no command of the seats is its; the session's start names the card its
    // stream is sent from; at the session's end the activity ends with it (the page's stop only
    // stops the file).
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &) override {}
    void sessionBegun(const QString &cardAddress) override { setMulticastIp(cardAddress); }
    void sessionEnded() override { endForSession(); }
    void endForSession();

    Q_INVOKABLE void begin();
    Q_INVOKABLE void end();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void tryMute(bool flag);
    // Decibels; a value that is not a number is ignored, others are held to -96..0.
    Q_INVOKABLE void tryVolume(double volume);
    Q_INVOKABLE void trySeek(qlonglong currentTime);
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void updateAllCheckStatus();
    Q_INVOKABLE void seatCheckCompleted();
    Q_INVOKABLE void seatCheckPrepare();

    // IMediaObserver (the player's play thread).
    void videoFrame(const unsigned char *data, int size, qint64 pts) override;
    void audioFrame(const unsigned char *data, int length, qint64 pts) override;
    void videoShown(qint64 pts) override;
    void audioEnd() override;
    int videoLimit() override { return 1000; }
    int audioLimit() override { return 500; }

    // The running session, for reports, tests and benchmarks.
    quint32 streamId() const { return m_streamId; }
    quint32 groupAddress() const { return m_groupAddress; }
    QString groupText() const { return m_groupText; }
    int runNumber() const { return m_runNumber; }
    // kbit/s of the pictures; 0 while no picture is sent.
    int bitrate() const { return m_stream.encoder() ? m_stream.config().bitrate : 0; }
    bool soundOn() const { return m_soundOn; }
    quint16 serverPort() const { return m_stream.serverPort(); }
    bool refreshing() const { return m_refreshTimer.isActive(); }
    RtpDistributer *sender() const { return m_stream.sender(); }
    Rtp_VideoEncoder *videoEncoder() const { return m_stream.encoder(); }
    Rtp_AudioEncoder *audioEncoder() const { return m_sound.encoder(); }
    P2pRtpExHandle *relay() const { return m_relay.get(); }
    // Pictures queued for the encoder with the key-frame wish (still pictures, end refreshes).
    int stillPictures() const { return m_stillPictures.load(); }
    // Sound from the player: chunks handed over and chunks the encoder's ring had no room for.
    int soundChunksOffered() const { return m_soundOffered.load(); }
    int soundChunksDropped() const { return m_soundDropped.load(); }
    // The longest the player went without handing over sound while the session ran, in ms.
    int longestSoundGapMs() const { return m_longestSoundGapMs.load(); }
    // The port the stream goes to (the program's multicast port); tests give each stream its own.
    void setGroupPort(quint16 port) { m_groupPort = port; }
    // Steps the end-of-file refresh in tests instead of the timer (as if a second had passed).
    void setSessionClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

signals:
    void startedChanged();
    void heldByChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void playingChanged();
    // data wraps the player's picture, valid until the next receiveFrame.
    void receiveFrame(int width, int height, const QByteArray &data);
    void openSuccees();
    // The file could not be opened or holds nothing to play; nothing was sent to the seats.
    void openFailed(const QString &path);

public slots:
    void onPresented();
    void onOpenFinished();
    void onPlayFinished();
    void onNackLaunched(int runNumber, ushort port);
    void onKeyFrameRefreshed(ushort seatValue);
    void onTimeout();

private:
    void launchSession();
    // The session's stream: the sound (when the speaker opened) beside the pictures (when the file
    // has any; a size the encoder refuses leaves the sound alone).
    void startStream();
    void endSession();
    void setPlaying(bool on);
    void setChecks(bool all, bool any);
    void tellSeat(CentralSeat_VModel *seat, BasicCommand *command);
    void tellSession(CentralSeat_VModel *seat, bool running);
    QList<CentralSeat_VModel *> seats() const;
    qint64 sessionMs() const;
    // Queues a copy of the last picture as a key-frame wish at pts (play thread, or the GUI thread
    // once the play thread ended).
    void queueStill(double pts);

    SeatHostWorker *m_seatHost;
    MemberPart *m_roster;
    QString m_localAddress;
    QString m_openingPath;
    quint16 m_groupPort;
    bool m_started = false;
    bool m_playing = false;
    bool m_allChecked = false;
    bool m_anyChecked = false;
    bool m_soundOn = false;
    int m_runNumber = 0;
    quint32 m_streamId = 0;
    quint32 m_groupAddress = 0;
    QString m_groupText;
    DispatchCounter m_relayCounter;
    std::unique_ptr<P2pRtpExHandle> m_relay;
    QTimer m_refreshTimer;
    QElapsedTimer m_sessionTimer;
    std::function<qint64()> m_clock;
    std::atomic<qint64> m_lastVideoTime{0};
    // Guards m_lastVideoFrame: the last decoded picture, written by the play thread, repeated by
    // the GUI thread's refresh once the play thread ended.
    std::mutex m_lastMutex;
    std::unique_ptr<RawVideoFrame> m_lastVideoFrame;
    std::unique_ptr<RawVideoFrame> m_shownFrame;
    std::atomic<int> m_stillPictures{0};
    std::atomic<int> m_soundOffered{0};
    std::atomic<int> m_soundDropped{0};
    std::atomic<int> m_longestSoundGapMs{0};
    std::atomic<qint64> m_lastSoundTime{-1};
    // Set while a session's rings and encoders exist; the observer queues nothing otherwise, and
    // pictures or sound only while their encoder runs.
    std::atomic<bool> m_feeding{false};
    std::atomic<bool> m_feedVideo{false};
    std::atomic<bool> m_feedSound{false};

    FrameRateController m_rate;
    RingQueue<RawVideoFrame> m_rawRing;
    // The stream stops the sound it carries: the sound outlives it.
    SoundSendStream m_sound;
    VideoSendStream m_stream;
    QMetaObject::Connection m_keyFrames;
    std::unique_ptr<MediaPlayer> m_player;
};
