#pragma once

#include "net/base/ThreadEndMark.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class MulticastPacer;
class QFile;
class Udper;

// The central's multicast issue of a distribution round: sends the pieces of the round's files to
// the distribution group, one pass at a time, back to back. A pass ends when every file has been
// issued, or once it has run for the pass time (8 s) at a point where the file at hand is nearly
// through, so that the seats are asked at regular intervals on long rounds; the next pass
// (`proceed`) continues where it stopped. Every pass stops inside a file only after a multiple of
// 8 of its pieces, so each pass begins at a piece of the form 8k + 1.
//
// addFile/setup/begin/proceed/end are called from the owner's (GUI) thread. A pass runs on this
// QThread and on an issue thread it starts; the owner reads the pass range and the entries only
// between passes (after `finished`, before `proceed`).
class FileExDistributer : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

public:
    static constexpr qint64 PassMs = 8000;
    static constexpr qint64 ProgressMs = 1000;
    static constexpr int SliceMs = 100;
    // A refused send waits this long at most for room in the socket, or pauses this long.
    static constexpr int SendWaitMs = 5;
    static constexpr unsigned long RefusedPauseUs = 200;
    // A pass stops inside a file only after a multiple of this many of its pieces.
    static constexpr quint32 StopStep = 8;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    struct FileEntry
    {
        QFile *file = nullptr;  // the central stock's handle (borrowed)
        QString fileName;
        quint64 size = 0;
        quint32 identity = 0;
        quint32 pieceCount = 0;
        quint32 first = 0;      // first piece of the entry in the latest pass
        quint32 last = 0;       // last piece issued in the latest pass, 0 when none
        bool failed = false;
    };

    explicit FileExDistributer(QObject *parent = nullptr);
    ~FileExDistributer() override;

    // Only while not started. The size is read from the handle; the handle must stay valid until
    // `end`. Refused for a null handle and for an identity already added.
    bool addFile(QFile *file, quint32 identity);
    bool setup(const QString &localAddress, const QString &group, quint16 port);

    Q_INVOKABLE void begin();
    Q_INVOKABLE bool proceed();
    Q_INVOKABLE void end();

    bool started() const { return m_started.load(); }
    // Only while not started: the pacer that sets the pace of the passes (none: as fast as the
    // socket takes them). Not owned; it is used by the issue thread during a pass.
    void setPacer(MulticastPacer *pacer);

    // Waits for the running pass to end; what it left is then safe to read from this thread.
    bool waitPass(unsigned long ms);

    // Between passes: the indexes of the first and last entry the latest pass touched (-1 when
    // it issued nothing) and the entries themselves.
    int passFirst() const { return m_rangeFirst; }
    int passLast() const { return m_rangeLast; }
    int entryCount() const { return int(m_entries.size()); }
    const FileEntry *entryAt(int index) const;
    const FileEntry *entryOf(quint32 identity) const;

    // Only while no pass runs; tests step their own clock and shorten the pass time.
    void setClock(Clock clock);
    void setPassDuration(qint64 ms);

signals:
    void startedChanged();
    // The last piece issued of a file, at most about once a second; -1 when it cannot be read.
    void progress(uint identity, long packetCount);

protected:
    void run() override;

private:
    qint64 now() const;
    void issuePass();
    // Issues one entry from its first piece until it is done, fails, or the pass stops.
    void issueEntry(FileEntry &entry, uint8_t *buffer, qint64 passStart, qint64 &lastProgress);
    void readFailed(FileEntry &entry, const QString &why);
    void advanceRange();

    std::atomic_bool m_started{false};
    std::atomic_bool m_stop{false};
    std::unique_ptr<Udper> m_udper;

    QString m_localAddress;
    QString m_group;
    quint16 m_port = 0;

    // Written by the issue thread during a pass, read by the owner between passes.
    std::vector<FileEntry> m_entries;
    std::map<quint32, int> m_index;
    ThreadEndMark m_endMark;
    int m_rangeFirst = -1;
    int m_rangeLast = -1;
    int m_resumeIndex = -1;
    quint32 m_resumePiece = 1;

    Clock m_clock;
    qint64 m_passMs = PassMs;
    MulticastPacer *m_pacer = nullptr;
};
