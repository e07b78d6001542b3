#include "net/link/SeatAdmission.h"

#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/boxes/ContextChannel.h"
#include "net/link/ISeatLimit.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/WireConst.h"

using namespace WireConst;

void SeatAdmission::addSeat(SeatPosition position, ISeatLimit *limit, const SeatBoxes &boxes)
{
    SeatEntry entry;
    entry.limit = limit;
    entry.boxes = boxes;
    const bool known = m_seats.count(position.seatValue()) != 0;
    m_seats[position.seatValue()] = entry;
    if (!known)
        m_seatOrder.append(position);
}

void SeatAdmission::clearSeats()
{
    m_seats.clear();
    m_seatOrder.clear();
}

void SeatAdmission::setPassword(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (text != m_password)
        m_password = text;
}

bool SeatAdmission::hasPassword() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_password.isEmpty();
}

void SeatAdmission::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_linked = 0;
}

const SeatAdmission::SeatEntry *SeatAdmission::entryOf(SeatPosition position) const
{
    auto it = m_seats.find(position.seatValue());
    return it == m_seats.end() ? nullptr : &it->second;
}

qint64 SeatAdmission::judge(const LoginCmdEvent &login, bool channelStarted, SeatPosition wanted,
                            const SeatEntry *entry) const
{
    if (!acceptsVersion(login.version))
        return RefusedVersion;
    // The password comes first: a login that does not know it learns nothing of the seats.
    if (!m_password.isEmpty() && m_password != login.password.toString())
        return RefusedPassword;
    if (wanted.row == 0 && wanted.column == 0)
        return RefusedNoFreeSeat;
    if (!entry || !entry->boxes.isComplete())
        return RefusedNoSuchSeat;
    if (entry->boxes.context->channelId() >= 1 || channelStarted)
        return RefusedSeatLinked;
    if (entry->limit && entry->limit->isIpLimited() && !entry->limit->matchIp(login.peerAddress))
        return RefusedAddress;
    if (entry->limit && entry->limit->isMacLimited() && !entry->limit->matchMac(login.mac.toString()))
        return RefusedMac;
    if (entry->boxes.context->inbound().freeSpace() < 2)
        return RefusedInboundFull;
    return 0;
}

SeatPosition SeatAdmission::seatWanted(const LoginCmdEvent &login) const
{
    if (login.position.row != 0 || login.position.column != 0 || m_linked >= static_cast<int>(m_seatOrder.size()))
        return login.position;
    for (const SeatPosition &p : m_seatOrder) {
        const SeatEntry *e = entryOf(p);
        if (e && e->boxes.context->channelId() < 1)
            return p;
    }
    return login.position;
}

qint64 SeatAdmission::refusalOf(const LoginCmdEvent &login) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SeatPosition wanted = seatWanted(login);
    return judge(login, false, wanted, entryOf(wanted));
}

SeatAdmission::Claim SeatAdmission::admit(const LoginCmdEvent &login, const QString &localAddress,
                                          bool channelStarted, int channelId, int revision)
{
    Claim claim;
    std::unique_lock<std::mutex> lock(m_mutex);
    const SeatPosition wanted = seatWanted(login);
    const SeatEntry *entry = entryOf(wanted);
    claim.m_refusal = judge(login, channelStarted, wanted, entry);
    if (claim.m_refusal != 0)
        return claim;

    const SeatBoxes &boxes = entry->boxes;
    ++m_linked;
    // The link's addresses are in place before the context counts as linked (open), which other
    // threads read without this lock.
    boxes.context->peerFilePort = login.peerFilePort;
    boxes.context->peerAddress = login.peerAddress;
    boxes.context->peerPort = login.peerPort;
    boxes.context->localAddress = localAddress;
    boxes.state->open();
    if (++m_admissions <= 0)
        m_admissions = 1;
    boxes.direct->open(m_admissions);
    boxes.vorelind->open();
    boxes.coopName->open(revision);
    boxes.signIn->open();
    boxes.context->open(channelId);
    claim.m_position = wanted;
    claim.m_boxes = boxes;
    claim.m_lock = std::move(lock);
    return claim;
}

void SeatAdmission::release(const SeatBoxes &boxes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    boxes.context->close();
    boxes.state->close();
    boxes.direct->close();
    boxes.vorelind->close();
    boxes.coopName->close();
    boxes.signIn->close();
    --m_linked;
}

int SeatAdmission::linkedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linked;
}

void SeatAdmission::collectSeats(QList<SeatPosition> &linkedSeats, QList<SeatPosition> &freeSeats) const
{
    for (const auto &entry : m_seats) {
        SeatPosition p;
        p.setSeatValue(entry.first);
        if (entry.second.boxes.context && entry.second.boxes.context->channelId() >= 1)
            linkedSeats.append(p);
        else
            freeSeats.append(p);
    }
}

QString SeatAdmission::linkedAddress(SeatPosition position) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SeatEntry *entry = entryOf(position);
    if (!entry || !entry->boxes.context || entry->boxes.context->channelId() < 1)
        return QString();
    return entry->boxes.context->peerAddress;
}

bool SeatAdmission::isLinkedAddress(const QString &address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &entry : m_seats) {
        const ContextChannel *context = entry.second.boxes.context;
        if (context && context->channelId() >= 1 && context->peerAddress == address)
            return true;
    }
    return false;
}

CallbackDirect *SeatAdmission::directOf(SeatPosition position) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SeatEntry *entry = entryOf(position);
    return entry ? entry->boxes.direct : nullptr;
}
