#pragma once

#include "files/compensation/IRequireObserver.h"
#include "files/stock/FileStockManager.h"
#include "net/link/LinkClock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class BasicCommand;
class DistributeAskCommand;
class FileCompensationHostWorker;
class FileContentCheck;
class FileRecorder;
class FileRequireWorker;
class QFile;
class SeatLinkWorker;
class TransUdper;

// The seat's end of a file distribution round. It follows the stages the central announces,
// creates the announced files (named by their digests) under the received-files folder, has
// the multicast pieces written by its recorder, answers the central's asks with bitmaps of the
// pieces it holds, fetches what is still missing from the peers the central names, serves what
// it holds to other seats, and reports each file's progress to the central and to the seat's
// pages. A file counts as received only once its content matches the announced digests.
class FileReceiveHelper : public QObject, public IRequireObserver
{
    Q_OBJECT
public:
    // Status of a file in its progress report to the central.
    enum FileStatus : quint8 { StatusNormal = 0, StatusCreateFailed = 1, StatusResizeFailed = 2 };
    // The sub-folders a round may receive into.
    static const QStringList &folderNames();
    // How long a command waits for room in a full outbox before it is given up.
    static constexpr int OutboxWaitMs = 2000;
    // While a round runs, what has arrived is saved this often (and at every stage change), so
    // that a seat restarted during the round asks only for what it lacks.
    static constexpr int ProgressSaveMs = 2000;
    // Reports (54) that answer asks: at most a burst at once and a rate after it, whatever a
    // central asks for; the rest of a stretch is not answered.
    static constexpr int ReportBurst = 1024;
    static constexpr int ReportsPerSecond = 256;
    // Free space an announced file must leave on the seat's disk.
    static constexpr qint64 FreeSpaceReserve = qint64(256) << 20;

    // The free bytes of a folder's disk (negative: not known); tests pass their own.
    using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }
    // The clock of the report rate and its bounds; tests pass their own.
    void setReportBudget(LinkClock clock, int burst = ReportBurst, int perSecond = ReportsPerSecond);
    // Whether a peer the central names may be fetched from: an IPv4 unicast address of the
    // network the seat's link runs on (the link's local address and its prefix length), not the
    // seat itself, not loopback unless the link itself runs over loopback, never multicast,
    // broadcast, the network's own or its broadcast address.
    static bool isSessionPeer(const QString &peer, const QString &linkLocal, int prefixLength);

    FileReceiveHelper(SeatLinkWorker *linkWorker, TransUdper *udper, const QString &rootFolder,
                      const QString &progressFolderName, QObject *parent = nullptr);
    ~FileReceiveHelper() override;

    // Command 51.
    void ChangeStage(quint16 stage, quint32 activityNumber, quint16 readyCount);
    // Command 52, with the file's 16 MD5 and 32 SHA-256 bytes.
    void AppendFile(quint32 identity, quint64 size, const QByteArray &md5, const QByteArray &sha256,
                    const QString &name, quint32 activityNumber);
    // Command 53.
    void AnswerAsk(const DistributeAskCommand *ask);
    // Command 56.
    void AssignPeer(quint32 identity, const QString &address, quint16 port);
    // Command 19.
    void setMulticastAddress(const QString &group);
    // The sub-folder of the next files: one of `folderNames`; anything else is ignored.
    void setFolder(const QString &name);
    QString folder() const { return m_folder; }

    quint16 stage() const { return m_stage; }
    // Read by the link thread before it logs in: 0 until the service listens.
    quint16 compensationPort() const { return m_compensationPort.load(); }

    void startCompensationHost();
    void stopCompensationHost();

    // The files being received, and those the seat could not create or size.
    FileStockManager &receivingStock() { return m_receiving; }
    FileStockManager &failedStock() { return m_failed; }
    // Files of the round whose content was checked against the announced digests.
    bool isComplete(quint32 identity) const { return m_complete.contains(identity); }
    // The data file of an announced file: root, sub-folder and the digest name.
    QString filePath(const QByteArray &md5, const QByteArray &sha256) const;
    FileRecorder *recorder() const { return m_recorder.get(); }
    FileRequireWorker *requireWorker() const { return m_requireWorker.get(); }

    void requireProgress(uint identity, uint packetCount, qlonglong currentSize) override;

signals:
    void staged();
    void fileProgress(uint identity, uint packetCount, qlonglong currentSize);

public slots:
    void onLaunched(int runNumber, ushort port);
    void onFlushCompleted();
    void onRequireFinished();

private slots:
    void onContentChecked();
    void onRecorderDrained();

private:
    struct PendingAsk
    {
        quint32 identity = 0;
        quint32 first = 0;
        quint32 last = 0;
    };

    void startRecorder();
    // Without drain the recorder stops at once and is gone. With drain a running recorder
    // drains on its own thread (true): onRecorderDrained follows.
    bool stopRecorder(bool drain);
    // After the multicast stage, once what arrived is written: the stage entered begins.
    void leaveMulticast();
    void executeCompensation();
    void endCompensation();
    void requirePeer();
    void toEnd();
    void saveAllProgress();
    void reportFailedStretch(quint32 identity, quint32 first, quint32 last);
    void reportStretch(FileStock &stock, quint32 first, quint32 last);
    void sendProgress(quint32 identity, quint32 packetCount, quint8 status);
    // Takes one report from the budget; false when the budget is spent for now.
    bool takeReport();
    // Sends a command to the central, waiting a bounded time while the outbox is full; dropped
    // while the seat is not logged in.
    bool send(BasicCommand *command);
    // A file whose bytes are all there: counted once its digests match, else emptied.
    void confirmComplete(quint32 identity);
    void reportComplete(FileStock &stock);
    void clearStock(FileStock &stock);
    void cancelChecks();

    SeatLinkWorker *m_linkWorker;
    TransUdper *m_udper;
    const QString m_rootFolder;
    const QString m_progressFolderName;
    FileStockManager m_receiving;
    // Files this seat could not store: a central may name any size, so only their pieces are
    // counted.
    FileStockManager m_failed{false};
    std::unique_ptr<FileCompensationHostWorker> m_compensationHost;
    std::atomic<quint16> m_compensationPort{0};
    int m_runCounter = 0;
    std::unique_ptr<FileRecorder> m_recorder;
    std::unique_ptr<FileRequireWorker> m_requireWorker;
    // Set when a file was emptied during a fetch: compensation starts afresh once it ends.
    bool m_restartCompensation = false;
    quint16 m_stage = 0;
    quint16 m_readyCount = 0;
    quint32 m_activityNumber = 0;
    QList<PendingAsk> m_pendingAsk;
    std::map<quint32, std::unique_ptr<QFile>> m_openFiles;
    // Closed handles of stocks still being read when their round ended.
    std::vector<std::unique_ptr<QFile>> m_retiredFiles;
    QSet<quint32> m_complete;
    std::map<quint32, std::unique_ptr<FileContentCheck>> m_checks;
    QString m_group;
    QString m_folder;
    QTimer m_progressSave;
    FreeSpaceProbe m_freeSpace;
    LinkClock m_reportClock;
    int m_reportBurst = ReportBurst;
    int m_reportsPerSecond = ReportsPerSecond;
    double m_reportTokens = ReportBurst;
    qint64 m_reportRefilledAt = -1;
    // The receiver's drop counts when the recorder started (kernel: -1 when not known).
    quint64 m_queueDropsAtStart = 0;
    qint64 m_kernelDropsAtStart = -1;
    // Peers refused in this process, each logged once.
    QSet<QString> m_refusedPeers;
};
