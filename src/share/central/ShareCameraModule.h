#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "media/codec/RawVideoFrame.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/RingQueue.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class FtpHostWorker;
class MemberPart;
class ScreenShareHelper;
class SeatHostWorker;

// The teacher's camera shared with every seat of the class: the camera page starts it with the
// size of its pictures and feeds them; it runs as the share activity (kind 6) through the share
// helper, like the shared desktop. GUI thread, but for queuePicture.
class ShareCameraModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static constexpr int RawRingSlots = 5;

    ShareCameraModule(SeatHostWorker *seatHost, FtpHostWorker *files, MemberPart *roster, QObject *parent = nullptr);
    ~ShareCameraModule() override;

    bool started() const { return m_started.load(); }

    // Nothing happens while sharing, without a class session or while another activity runs.
    // False when nothing started (also when the encoder refuses the size).
    bool start(int width, int height);
    Q_INVOKABLE void stop();
    void setMulticastIp(const QString &address) { m_localAddress = address; }
    // In the class session: no command of the seats is its; the session's start names the card its
    // stream is sent from, the session's end stops the share.
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &) override {}
    void sessionBegun(const QString &cardAddress) override { setMulticastIp(cardAddress); }
    void sessionEnded() override { stop(); }

    // The camera page's feed thread (one producer): queues an I420 picture of the started size.
    // False (the picture stays with the caller) while stopped or when the ring is full. The page
    // ends its feed before it stops the share.
    bool queuePicture(std::unique_ptr<RawVideoFrame> &picture);
    // The frame rate the pictures should come at.
    FrameRateController &rateController() { return m_rate; }
    ScreenShareHelper *helper() const { return m_helper.get(); }

signals:
    void startedChanged();

private:
    SeatHostWorker *m_seatHost;
    FtpHostWorker *m_files;
    MemberPart *m_roster;
    QString m_localAddress;
    std::atomic<bool> m_started{false};
    int m_width = 0;
    int m_height = 0;
    FrameRateController m_rate;
    RingQueue<RawVideoFrame> m_rawRing;
    std::unique_ptr<ScreenShareHelper> m_helper;
};
