#pragma once

#include "share/stream/VideoReceiveStream.h"

#include <QObject>

#include <atomic>
#include <memory>

class CentralSeat_VModel;
class DispatchCounter;
class P2pRtpExHandle;
class RtpPackManager;
class StreamTile_VModel;
class TransUdper;

// The central's end of one watched seat's stream (its desktop or its camera): the receive chain
// that decodes the stream for the seat's window (through the tile's receiveFrame) and keeps a store from which the
// seats that present the stream repair theirs, and the stream's relay planner, which tells those
// seats their repair peers, merges their wishes for a key frame into one request to the watched
// seat and takes the central's own reports as the root's. Every new stream of the seat (a 121)
// gets a fresh planner; the receive chain runs while the seat has a window. GUI thread, but for
// the reports, which the receive hub's pump thread hands to the planner.
class MonitorSeatStream : public QObject
{
    Q_OBJECT
public:
    MonitorSeatStream(CentralSeat_VModel *seat, StreamTile_VModel *tile, RtpPackManager *hub, TransUdper *udper,
                      DispatchCounter *budget, QObject *parent = nullptr);
    ~MonitorSeatStream() override;

    CentralSeat_VModel *seat() const { return m_seat; }
    StreamTile_VModel *tile() const { return m_tile; }
    quint16 key() const;

    // A new stream of the seat whose retransmission server listens on `seatPort`: the old planner
    // ends (its seats' exchanges with it end too) and a fresh one starts planning once the own
    // server listens. Only while the receive chain is stopped.
    void renew(quint16 seatPort);
    // Stops and ends the planner, as at the end of the watch. Only while the receive chain is
    // stopped (its reports go to the planner).
    void endRelay();
    // Starts the planner's thread without the central as a root (a hidden seat's stream, which
    // only the presenting seats receive).
    void startRelayAlone();
    P2pRtpExHandle *relay() const { return m_relay.get(); }

    // The addresses the receive chain's own retransmission server serves first (the linked seats
    // that present the stream); from the next start of the chain on.
    void setRelayPreferred(AdmissionPool::Preferred preferred) { m_relayPreferred = std::move(preferred); }

    // The receive chain of the tile's current stream (nothing without a stream id, or when it runs).
    bool startReceiving();
    void stopReceiving();
    bool isReceiving() const { return m_stream.isStarted(); }
    VideoReceiveStream &stream() { return m_stream; }

    // Runs `change` on the planner with its thread stopped, and restarts the thread when it ran.
    template<typename Change>
    void withRelayPaused(Change change)
    {
        const bool ran = pauseRelay();
        change(m_relay.get());
        resumeRelay(ran);
    }

private slots:
    void onLaunched(int runNumber, ushort port);

private:
    bool pauseRelay();
    void resumeRelay(bool ran);

    CentralSeat_VModel *m_seat;
    StreamTile_VModel *m_tile;
    DispatchCounter *m_budget;
    std::unique_ptr<P2pRtpExHandle> m_relay;
    // The planner the pump thread's reports go to; set only while the receive chain is stopped.
    std::atomic<P2pRtpExHandle *> m_reportsTo{nullptr};
    VideoReceiveStream m_stream;
    AdmissionPool::Preferred m_relayPreferred;
};
