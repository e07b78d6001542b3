#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <set>
#include <utility>

// How long the logins of one address wait after the central refused one from there: the first
// refusal makes the address's next login wait FirstWaitMs, each further one twice as long, up to
// MaxWaitMs, counted from that refusal. A seat that retries on its own (after SeatRetryMs) or a
// user who types the password again so never waits; a peer that comes straight back with another
// wrong login gets one judgement per MaxWaitMs however fast it comes.
// An address quiet for ForgetAfterMs, or whose seat was admitted, starts anew; other addresses are
// never held by it. A state object without sockets or threads, owned by the link server's thread.
class LoginBackoff
{
public:
    static constexpr qint64 FirstWaitMs = 250;
    static constexpr qint64 MaxWaitMs = 4000;
    static constexpr qint64 ForgetAfterMs = 60000;
    // Addresses remembered at once; beyond, the longest quiet is forgotten.
    static constexpr int MaxAddresses = 1024;

    // Milliseconds until a login from `address` may be judged; 0: at once.
    qint64 waitOf(const QString &address, qint64 now) const;
    // A login from the address goes to be judged: until its verdict is known the next one waits as
    // after the last refusal, so that logins held back together are not all judged at once.
    void judging(const QString &address, qint64 now);
    // A login from the address was refused (or its first frame was unreadable).
    void refused(const QString &address, qint64 now);
    // A seat from the address was admitted: its later logins do not wait.
    void admitted(const QString &address);
    int addressCount() const { return int(m_records.size()); }

    // The wait after `refusals` refusals in a row.
    static qint64 waitAfter(int refusals);

private:
    struct Record
    {
        int refusals = 0;
        qint64 lastRefusal = 0;
        qint64 until = 0;
    };
    bool forgotten(const Record &record, qint64 now) const;
    void makeRoom();

    std::map<QString, Record> m_records;
    // The remembered addresses by their last refusal, the quietest first: room is made in a step
    // however many addresses come.
    std::set<std::pair<qint64, QString>> m_byQuiet;
};
