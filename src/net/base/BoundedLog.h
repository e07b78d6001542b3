#pragma once

#include "net/link/LinkClock.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <utility>

// Log lines caused by what peers send, bounded so that no peer can flood the log: the first line
// of a kind from a peer is written as it stands, later ones are only counted, and the count is
// written as one summary line at most every `summaryEveryMs`. A kind that stayed quiet for that
// long is forgotten, so its next line is written in full again. Safe to use from any thread.
class BoundedLog
{
public:
    static constexpr qint64 SummaryEveryMs = 5000;
    // Peers tracked at once; lines of further peers are counted together.
    static constexpr int KeyLimit = 256;

    explicit BoundedLog(LinkClock clock = LinkClock(), qint64 summaryEveryMs = SummaryEveryMs,
                        int keyLimit = KeyLimit);

    void setClock(LinkClock clock);

    // One occurrence of `kind` caused by `peer`; `detail` follows the kind on a written line.
    void write(const char *kind, const QString &peer, const QString &detail = QString());
    // Writes the summaries that are due and forgets the quiet kinds; the thread that owns the log
    // calls it when msUntilFlush says, so that the count of a burst that has ended is still written.
    void flush();
    // Writes every count still pending, due or not, and forgets them: for an owner that ends, so
    // that the count of its last burst is not lost.
    void flushAll();
    // Milliseconds until flush has a summary to write (0: now), or `idleBound` when nothing is
    // counted or the first summary is further away.
    qint64 msUntilFlush(qint64 idleBound) const;
    // Called when a kind of a peer starts counting (the first occurrence after its written line
    // or summary), so that a flushing thread asleep until then looks at msUntilFlush again. It is
    // called with the log's lock held: it must not write to this log. Empty: none.
    void setOnCounted(std::function<void()> hook);

    // Occurrences that were counted instead of written.
    quint64 countedCount() const;
    // Kinds and peers tracked right now.
    int keyCount() const;

private:
    struct Entry
    {
        qint64 since = 0;   // the written line or the last summary
        quint64 count = 0;  // occurrences since then
    };
    using Key = std::pair<QByteArray, QString>;

    qint64 now() const;
    static QString summary(const Key &key, const Entry &entry, qint64 now);
    void forgetQuiet(qint64 now);

    LinkClock m_clock;
    const qint64 m_every;
    const int m_limit;
    mutable std::mutex m_mutex;  // guards m_entries, m_counted and m_onCounted
    std::map<Key, Entry> m_entries;
    quint64 m_counted = 0;
    std::function<void()> m_onCounted;
};
