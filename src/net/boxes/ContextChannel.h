#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/DistributeCommands.h"
#include "net/boxes/DistributeItem.h"
#include "net/base/PairRing.h"
#include "net/base/RingQueue.h"
#include "net/udp/RtpStatistics.h"
#include "net/wire/StreamCommands.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What one seat sends to the central: the inbound ring between the seat's channel thread and
// the central tick, the link's addresses, and the seat's side of a running file distribution
// and media exchange.
class ContextChannel
{
public:
    ContextChannel();
    virtual ~ContextChannel();

    // Channel thread pushes, the central tick pops.
    RingQueue<BasicCommand> &inbound() { return m_inboundRing; }
    RtpStatistics &rtpStatistics() { return m_statistics; }

    // At admission; marks every file of a running distribution as coming back.
    void open(int channelId);
    // When the link closes; tells a running distribution and exchange that the seat left.
    void close();
    int channelId() const;

    void beginDistribute(int id, const std::map<quint32, int> &pieceTotals);
    void endDistribute();
    // Code 55: the files the seat still needs from peers.
    void recordFiles(quint32 number, const std::vector<quint32> &fileIds);
    // Code 57.
    void recordProgress(const DistributeProgressCommand &command);
    // Code 54. false when the report is refused: its bitmap is shorter than its piece count
    // needs, or its range leaves the file.
    bool recordReport(const DistributeReportCommand &command);

    bool takeReport(std::pair<qint32, qint32> &out);
    bool takeFileReport(quint32 fileId, std::pair<qint32, qint32> &out);
    int fileReportMark(quint32 fileId) const;
    bool fileRun(quint32 fileId, int &first, int &last) const;
    int fileCount(quint32 fileId) const;
    int filePieceTotal(quint32 fileId) const;
    // The pieces the seat's reports (code 54) said it holds: ceil(total / 8) bytes, piece n at bit
    // 7 - ((n - 1) mod 8) of byte (n - 1) / 8; empty when the file is not part of the round.
    QByteArray fileHeld(quint32 fileId) const;
    // How many of the pieces first to last (both included) the reports said the seat holds.
    int fileHeldIn(quint32 fileId, quint32 first, quint32 last) const;

    // A seat receives one stream at a time: the exchange belongs to the planner that began it
    // last, and a planner's end does nothing once another planner has taken the seat over.
    // wake: notified whenever a report or the link's end is queued for the owner (null: none).
    void beginRtpExchange(int id, const void *owner = nullptr, WorkSignal *wake = nullptr);
    void endRtpExchange(const void *owner = nullptr);
    bool isRtpExchangeOf(const void *owner) const;
    // Takes the report; false when no exchange of its number runs (the report is then deleted).
    // A report that names the seat's relay is kept until an exchange of its number begins (the
    // latest one; the link's close drops it).
    bool postRtpReport(RtpReportCommand *report);
    // The caller owns the report; *ok tells whether one was taken (a taken null: the link ended).
    RtpReportCommand *takeRtpPeer(bool *ok = nullptr);

    quint16 peerFilePort = 0;
    quint16 reportPort = 0;
    QString peerAddress;
    quint16 peerPort = 0;
    QString localAddress;

private:
    DistributeItem *item(quint32 fileId) const;

    RingQueue<BasicCommand> m_inboundRing;
    RtpStatistics m_statistics;
    std::atomic<int> m_channel{0};

    mutable std::mutex m_distributionMutex;
    bool m_distributing = false;
    int m_distributionId = 0;
    PairRing m_seatProgress{WireConst::PairRingCapacity};

    // Guards the exchange fields below, their ring and the held announcement.
    mutable std::mutex m_exchangeMutex;
    bool m_exchanging = false;
    int m_exchangeId = 0;
    const void *m_exchangeOwner = nullptr;
    WorkSignal *m_exchangeWake = nullptr;
    // A null slot means "the link ended", so the ring holds markers beside the reports.
    struct ExchangeSlot
    {
        RtpReportCommand *report = nullptr;
        bool filled = false;
        bool operator!=(const ExchangeSlot &o) const
        {
            return report != o.report || filled != o.filled;
        }
    };
    SpscRing<ExchangeSlot> m_exchangeRing;
    std::unique_ptr<RtpReportCommand> m_announcement;

    std::map<quint32, std::unique_ptr<DistributeItem>> m_items;
};
