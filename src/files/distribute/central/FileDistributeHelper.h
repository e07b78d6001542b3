#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>

class BasicCommand;
class DistributeFile_VModel;
class ICentralStocks;
class IDistributeIssuer;
class IDistributeSeat;
class IPeerExchange;
class SeatHostWorker;

// The central's distribution round: holds the files and target seats of a round, walks it through
// its stages (0 idle, 1 prepare, 2 multicast, 3 compensation), announces the files, multicasts
// the files that enough seats lack, asks the seats after every pass, lets them fetch the rest from
// peers or from the central's compensation service, follows every seat's progress per file on the
// seat's rows, and ends the round. It sees the class roster's seats only through IDistributeSeat.
// One instance lives for the whole process; the file distribution and the picture rounds of the
// question activities use it, the session tick steps it. Everything runs in the GUI thread.
//
// A round always ends, and with a true result: a seat away or not linked when the round begins,
// and in the compensation stage a seat from which no progress has been heard for silenceLimitMs,
// gets its unfinished rows marked as failed (receiveError), so that the completion check no longer
// waits for it; news from the seat lifts that mark again. When the round ends every linked seat
// without a file is marked failed for it, and each file counts its failed and away seats; a seat
// counts as complete only when it said it holds every piece.
class FileDistributeHelper : public QObject
{
    Q_OBJECT
public:
    static constexpr int PrepareMs = 1000;
    static constexpr int AskMs = 2000;
    // At least this many seats must lack more than half of a file for it to be multicast.
    static constexpr int DeficiencyThreshold = 10;
    static constexpr quint16 IssuePort = 26789;
    static constexpr qint64 DefaultSilenceLimitMs = 5 * 60 * 1000;
    static constexpr uint IdentityWrap = 4294967286u;

    // The process's driver over the real issuer, peer exchange and compensation service.
    explicit FileDistributeHelper(SeatHostWorker *seatHost, QObject *parent = nullptr);
    // Parts given by the caller (tests); null parts are left out: without an issuer nothing is
    // multicast, without a peer exchange no seat is named a peer.
    FileDistributeHelper(SeatHostWorker *seatHost, std::unique_ptr<IDistributeIssuer> issuer,
                         std::unique_ptr<IPeerExchange> peers, std::unique_ptr<ICentralStocks> stocks,
                         QObject *parent = nullptr);
    // Ends a running round, then stops the compensation service.
    ~FileDistributeHelper() override;

    // Start-up: draws the process's distribution group; starts the compensation service.
    void makeMulticastAddress();
    QString multicastGroup() const { return m_group; }
    void startCompensationHost();
    // The central compensation service's port, 0 until it listens.
    quint16 compensationPort() const;

    uint nextIdentity();

    // Between rounds.
    void appendFile(DistributeFile_VModel *file);
    void appendSeat(IDistributeSeat *tile);
    void setSessionId(uint id) { m_sessionId = id; }
    void setLocalAddress(const QString &address) { m_localAddress = address; }
    QString localAddress() const { return m_localAddress; }

    void begin();
    void end();
    // Stops multicasting and enters compensation, at once or once every file is hashed.
    void finishIssue();
    // Deletes the distribution rows of each seat and tells its view.
    void clearSeatItems(const QList<IDistributeSeat *> &tiles);

    // Session tick.
    void handleReport(IDistributeSeat *tile, BasicCommand *command);
    void seatOffline(IDistributeSeat *tile, BasicCommand *command);
    void updateSeat(IDistributeSeat *tile, bool *progressed, bool *newlyReported);
    void checkCompleted(bool force, bool newlyReported, bool progressed);

    // The switches of the distribution activity.
    bool checkToFinish() const { return m_checkToFinish; }
    void setCheckToFinish(bool on) { m_checkToFinish = on; }
    bool offLineToFinish() const { return m_offLineToFinish; }
    void setOffLineToFinish(bool on) { m_offLineToFinish = on; }
    bool recheck() const { return m_recheck; }
    void setRecheck(bool on) { m_recheck = on; }

    int stage() const { return m_stage; }
    int completedCount() const { return m_completedCount; }
    uint sessionId() const { return m_sessionId; }

    // Tests: the monotonic clock (ms) the silence limit is measured on, the limit, the last
    // identity handed out, and the two timers (to read or fire them).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setSilenceLimitMs(qint64 ms) { m_silenceLimitMs = ms; }
    qint64 silenceLimitMs() const { return m_silenceLimitMs; }
    void setLastIdentity(uint identity) { m_lastIdentity = identity; }
    QTimer &prepareTimer() { return m_prepareTimer; }
    QTimer &askTimer() { return m_askTimer; }

signals:
    void checkToFinished();
    void completedCountChanged(int count);
    void compensationEntered();

public slots:
    void onFileHashed();
    void onFilePrepared();
    void onDistributeFinished();
    void onDistributeAsked();
    void onDistributeProgress(uint identity, long packetCount);
    void onCompensationError(uint identity);

private:
    bool allHashed() const;
    int readyCount() const;
    void postStage(quint16 count, quint16 stage);
    void postAttribute(DistributeFile_VModel *file);
    void enterCompensation();
    void connectIssuer();
    void disconnectIssuer();
    // Every awaited seat has answered, left or timed out: the next pass.
    // Tells the issuer what the answers to the latest ask say of its pass.
    void reportPassLoss();
    void askDone();
    bool everyOnlineSeatReported() const;
    bool everyPairDone() const;
    void markSilentSeats();
    // Marks the seat's unfinished rows failed until it reports again; true when one was marked.
    bool markRowsFailed(IDistributeSeat *tile);
    // At the end of a round: every file's count of target seats that failed or were away.
    void settleOutcome();
    qint64 now() const;

    bool m_recheck = false;
    bool m_checkToFinish = false;
    bool m_offLineToFinish = false;
    QString m_group;
    // The current ask: its files, the seats still awaited, and per awaited seat the files it has
    // already covered.
    std::set<quint32> m_askedFiles;
    std::set<quint16> m_awaitedSeats;
    std::map<quint16, std::set<quint32>> m_coveredFiles;
    QTimer m_askTimer;
    std::map<quint16, IDistributeSeat *> m_seats;
    std::map<quint16, bool> m_completion;
    int m_completedCount = 0;
    // Not owned: the activity that began the round keeps them.
    std::map<quint32, DistributeFile_VModel *> m_files;
    uint m_sessionId = 0;
    int m_stage = 0;
    bool m_compensationPending = false;
    QTimer m_prepareTimer;
    std::unique_ptr<ICentralStocks> m_stocks;
    std::unique_ptr<IDistributeIssuer> m_issuer;
    SeatHostWorker *m_seatHost;
    std::unique_ptr<IPeerExchange> m_peers;
    uint m_lastIdentity = 0;
    QString m_localAddress;
    bool m_issuerConnected = false;
    bool m_stocksConnected = false;

    // Compensation stage: when each seat was last heard of, and the rows marked failed because
    // the seat fell silent (seat value, identity).
    std::map<quint16, qint64> m_lastHeard;
    std::set<std::pair<quint16, quint32>> m_silentRows;
    qint64 m_silenceLimitMs = DefaultSilenceLimitMs;
    std::function<qint64()> m_clock;
};
