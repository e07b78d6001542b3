#pragma once

#include "net/boxes/SeatBoxes.h"
#include "net/wire/SeatPosition.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <map>
#include <mutex>

class CallbackDirect;
class ISeatLimit;
class LoginCmdEvent;

// Who may link to the class session, and to which seat: the seat map of the class team (each
// seat's login limits and boxes, in the order logins for any seat take them), the seat-login
// password and the count of linked seats, behind one lock. A login is judged and, when admitted,
// its seat is claimed (counted and its boxes opened) under that lock, so two logins never take
// one seat. The map is set up from the GUI thread while no session runs; logins and logouts come
// from the channels' threads. A test drives it without either.
class SeatAdmission
{
public:
    // A judged login. While an admitted claim lives it holds the admission lock: what the link
    // does with the seat (its channel, the reply, the first event) happens before any other
    // login or logout is judged.
    class Claim
    {
    public:
        bool admitted() const { return m_refusal == 0; }
        // One of WireConst::LoginRefusal, 0 when admitted.
        qint64 refusal() const { return m_refusal; }
        SeatPosition position() const { return m_position; }
        const SeatBoxes &boxes() const { return m_boxes; }

    private:
        friend class SeatAdmission;
        std::unique_lock<std::mutex> m_lock;
        qint64 m_refusal = 0;
        SeatPosition m_position;
        SeatBoxes m_boxes;
    };

    // `version`: the second of the four version numbers, which a seat's login must match.
    explicit SeatAdmission(quint16 version) : m_version(version) {}

    // The seat map; only while no session runs.
    void addSeat(SeatPosition position, ISeatLimit *limit, const SeatBoxes &boxes);
    void clearSeats();
    int seatCount() const { return int(m_seatOrder.size()); }

    void setPassword(const QString &password);
    bool hasPassword() const;

    // A new class session: no seat linked.
    void reset();

    bool acceptsVersion(quint16 version) const { return version == m_version; }
    // Judges the login (version, password, seat, limits, room in the seat's inbound ring); a
    // login for seat (0, 0) takes the first free seat. When admitted, the seat is counted linked,
    // its context takes the link's addresses (the login's peer address and port, the local
    // address) and its boxes are opened for the channel (the seat chart's revision goes to the
    // names box).
    Claim admit(const LoginCmdEvent &login, const QString &localAddress, bool channelStarted, int channelId,
                int revision);
    // The refusal the login gets as things stand (one of WireConst::LoginRefusal), 0 when admit
    // would take it now; nothing is claimed.
    qint64 refusalOf(const LoginCmdEvent &login) const;
    // A linked seat's channel closed: its boxes close and it no longer counts as linked.
    void release(const SeatBoxes &boxes);

    int linkedCount() const;
    void collectSeats(QList<SeatPosition> &linked, QList<SeatPosition> &free) const;
    // Where a linked seat's link comes from; empty when the seat is not linked.
    QString linkedAddress(SeatPosition position) const;
    // Whether a linked seat's link comes from that address.
    bool isLinkedAddress(const QString &address) const;
    // The direct box of a seat of the map, null for none.
    CallbackDirect *directOf(SeatPosition position) const;

private:
    struct SeatEntry
    {
        ISeatLimit *limit = nullptr;
        SeatBoxes boxes;
    };

    const SeatEntry *entryOf(SeatPosition position) const;
    // The seat a login asks for: for (0, 0) the first free one, while any is. Under m_mutex.
    SeatPosition seatWanted(const LoginCmdEvent &login) const;
    qint64 judge(const LoginCmdEvent &login, bool channelStarted, SeatPosition wanted, const SeatEntry *entry) const;

    const quint16 m_version;
    // Guards the password, m_linked, m_admissions and the boxes' opening and closing. The map itself changes
    // only while no session runs.
    mutable std::mutex m_mutex;
    QString m_password;
    int m_linked = 0;
    // Every admission's own number: the seat's direct queue and the commands of its link carry it,
    // so that an answer is matched with the link its question went out on.
    int m_admissions = 0;
    std::map<quint16, SeatEntry> m_seats;
    QVector<SeatPosition> m_seatOrder;
};
