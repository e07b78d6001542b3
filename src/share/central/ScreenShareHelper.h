#pragma once

#include "media/codec/RawVideoFrame.h"
#include "net/base/DispatchCounter.h"
#include "net/base/RingQueue.h"
#include "share/stream/VideoSendStream.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class BasicCommand;
class CentralSeat_VModel;
class FrameRateController;
class P2pRtpExHandle;
class SeatHostWorker;

// The central's sender of a shared picture (its desktop or its camera) to every seat of the
// roster: the stream goes to a random multicast group; once its retransmission server listens the
// seats are told (command 72) and the relay planner decides from their reports which peer each
// asks for lost packets; a seat that wants a key frame (command 102) gets one, at most one a
// second. Stopping tells the seats (command 70 with kind 6) only when they were told to start.
// GUI thread.
class ScreenShareHelper : public QObject
{
    Q_OBJECT
public:
    ScreenShareHelper(SeatHostWorker *seatHost, FrameRateController *rate, RingQueue<RawVideoFrame> *rawRing,
                      int payloadSize, QObject *parent = nullptr);
    ~ScreenShareHelper() override;

    // The seat list is the roster at this moment: command 72, the relay plan and command 70 cover
    // exactly these seats. False, with nothing started, when started already or when the stream
    // cannot start (an SSRC of 0, a size the encoder refuses).
    bool start(const QString &localAddress, quint32 ssrc, const QList<CentralSeat_VModel *> &seats, int rotation,
               float factor, int width, int height, int runNumber);
    void stop();

    bool isStarted() const { return m_started; }
    bool isLaunched() const { return m_launched; }
    quint32 ssrc() const { return m_ssrc; }
    quint32 groupAddress() const { return m_groupAddress; }
    QString groupText() const { return m_groupText; }
    int payloadSize() const { return m_payloadSize; }
    int runNumber() const { return m_runNumber; }
    int bitrate() const { return m_stream.config().bitrate; }
    const QList<CentralSeat_VModel *> &seats() const { return m_seats; }
    VideoSendStream &stream() { return m_stream; }
    P2pRtpExHandle *relay() const { return m_relay.get(); }
    // Key-frame wishes taken from the seats since start.
    int keyFrameWishes() const { return m_keyFrameWishes; }

public slots:
    void onLaunched(int runNumber, ushort port);
    void onKeyFrameRefreshed(ushort seatValue);

private:
    void tellSeats(int code, const std::function<BasicCommand *()> &make);
    void endRelay();

    SeatHostWorker *m_seatHost;
    FrameRateController *m_rate;
    RingQueue<RawVideoFrame> *m_rawRing;
    const int m_payloadSize;
    bool m_started = false;
    bool m_launched = false;
    int m_runNumber = 0;
    quint32 m_ssrc = 0;
    quint32 m_activityNumber = 0;
    QList<CentralSeat_VModel *> m_seats;
    quint32 m_groupAddress = 0;
    QString m_groupText;
    int m_keyFrameWishes = 0;
    VideoSendStream m_stream;
    // Bounds the seats that fetch from the central's own relay; none do for a stream the central
    // sends, but the planner takes its budget from its owner.
    DispatchCounter m_relayBudget;
    std::unique_ptr<P2pRtpExHandle> m_relay;
    QMetaObject::Connection m_keyFrames;
};
