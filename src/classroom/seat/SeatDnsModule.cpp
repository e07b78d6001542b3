#include "classroom/seat/SeatDnsModule.h"

#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/SeatLoginPart.h"
#include "core/GeneralListModel.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/udp/TransUdper.h"

#include <QHash>
#include <QSet>

#include <algorithm>

SeatDnsModule::SeatDnsModule(TransUdper *udper, SeatLoginPart *loginPart, QObject *parent)
    : QObject(parent), m_udper(udper), m_loginPart(loginPart)
{
    m_model = std::make_unique<GeneralListModel<DnsParsed_VModel>>(&m_entries, "DnsParsedType");
}

SeatDnsModule::~SeatDnsModule()
{
    m_model.reset();
    qDeleteAll(m_entries);
}

void SeatDnsModule::setClock(LinkClock clock)
{
    m_clock = std::move(clock);
}

bool SeatDnsModule::hasClock() const
{
    return m_clock || m_udper;
}

qint64 SeatDnsModule::now() const
{
    if (m_clock)
        return m_clock();
    return m_udper ? m_udper->currentMSecs() : 0;
}

QVariant SeatDnsModule::dnsList() const
{
    return m_model->toVariant();
}

QObject *SeatDnsModule::activeDnsObject() const
{
    return m_active;
}

DnsParsed_VModel *SeatDnsModule::dnsAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : nullptr;
}

DnsParsed_VModel *SeatDnsModule::entryOf(const DnsAnnouncement &a, qint64 time) const
{
    auto *entry = new DnsParsed_VModel;
    entry->setDeviceName(a.notice.hostName.toString());
    entry->setFtpPort(a.notice.filePort);
    entry->setSeatPort(a.seatInfo.seatPort);
    entry->setRowCount(uchar(a.seatInfo.rowCount));
    entry->setColumnCount(uchar(a.seatInfo.columnCount));
    entry->setRequirePassword(a.seatInfo.passwordRequired());
    entry->setLastTickTime(time);
    entry->setServerIp(QString::fromUtf8(a.senderAddress));
    entry->setKeyBytes(QByteArray(reinterpret_cast<const char *>(a.seatInfo.seatFileKey), WireConst::SeatFileKeySize));
    const AppVersion &v = a.notice.version;
    entry->versions = {v.major, v.minor, v.patch, v.build};
    entry->setVersionStr(QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.patch).arg(v.build));
    entry->setUuid(QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(a.identity.casterId), WireConst::CasterIdSize).toBase64()));
    uint8_t bitmap[WireConst::SeatBitmapSize];
    a.seatInfo.fillSeatBitmap(bitmap);
    entry->setSeatBitmap(QByteArray(reinterpret_cast<const char *>(bitmap), WireConst::SeatBitmapSize));
    entry->setOccupiedSeats(a.seatInfo.occupiedSeats);
    return entry;
}

void SeatDnsModule::refresh(DnsParsed_VModel &entry, const DnsParsed_VModel &heard, qint64 time)
{
    entry.setSeatFileName(heard.seatFileName());
    entry.setRequirePassword(heard.requirePassword());
    entry.setDeviceName(heard.deviceName());
    entry.setFtpPort(heard.ftpPort());
    entry.setSeatPort(heard.seatPort());
    entry.setRowCount(heard.rowCount());
    entry.setColumnCount(heard.columnCount());
    entry.setVersionStr(heard.versionStr());
    entry.setIsOverTime(false);
    entry.setLastTickTime(time);
    entry.versions = heard.versions;
    entry.setKeyBytes(heard.keyBytes());
    entry.setSeatBitmap(heard.seatBitmap());
    entry.setOccupiedSeats(heard.occupiedSeats());
}

void SeatDnsModule::rowChanged(const DnsParsed_VModel &entry)
{
    const QModelIndex index = m_model->createIndex(entry.index, 0);
    emit m_model->dataChanged(index, index, {});
}

void SeatDnsModule::onAnnouncement(const QList<DnsAnnouncement *> &announcements)
{
    const qint64 time = now();
    QHash<QString, DnsParsed_VModel *> byKey;
    for (DnsParsed_VModel *entry : qAsConst(m_entries))
        byKey.insert(entry->entryKey(), entry);
    QSet<DnsParsed_VModel *> heard;

    for (const DnsAnnouncement *announcement : announcements) {
        if (!announcement || announcement->seatInfo.rowCount == 0 || announcement->seatInfo.columnCount == 0)
            continue;
        std::unique_ptr<DnsParsed_VModel> fresh(entryOf(*announcement, time));
        if (DnsParsed_VModel *entry = byKey.value(fresh->entryKey())) {
            refresh(*entry, *fresh, time);
            heard.insert(entry);
            rowChanged(*entry);
            if (entry == m_active && m_loginPart)
                m_loginPart->refreshOccupancy(*entry);
            continue;
        }
        if (!makeRoom(fresh->serverIp(), time, byKey))
            continue;
        DnsParsed_VModel *entry = fresh.release();
        entry->setParent(this);
        entry->index = m_entries.size();
        m_model->beginInsertRows(QModelIndex(), entry->index, entry->index);
        m_entries.append(entry);
        m_model->endInsertRows();
        byKey.insert(entry->entryKey(), entry);
        heard.insert(entry);
    }

    for (int i = 0; i < m_entries.size();) {
        DnsParsed_VModel *entry = m_entries.at(i);
        if (heard.contains(entry)) {
            ++i;
            continue;
        }
        const qint64 silent = time - entry->lastTickTime();
        if (silent >= StaleAfterMs && !entry->isOverTime()) {
            entry->setIsOverTime(true);
            rowChanged(*entry);
        }
        if (silent >= RemoveAfterMs && time - entry->lastActiveTime() > KeepAfterActiveMs && !entry->isActive()) {
            removeAt(i);
            continue;
        }
        ++i;
    }
}

qint64 SeatDnsModule::msUntilAging() const
{
    if (m_entries.isEmpty() || !hasClock())
        return -1;
    const qint64 time = now();
    qint64 next = -1;
    const auto consider = [&](qint64 at) {
        const qint64 wait = std::max<qint64>(0, at - time);
        next = next < 0 ? wait : std::min(next, wait);
    };
    // The moments onAnnouncement acts on an entry it did not hear.
    for (const DnsParsed_VModel *entry : m_entries) {
        if (!entry->isOverTime())
            consider(entry->lastTickTime() + StaleAfterMs);
        if (!entry->isActive())
            consider(std::max<qint64>(entry->lastTickTime() + RemoveAfterMs,
                                      entry->lastActiveTime() + KeepAfterActiveMs + 1));
    }
    return next;
}

bool SeatDnsModule::mayGiveWay(const DnsParsed_VModel &entry, qint64 time) const
{
    return &entry != m_active && entry.lastTickTime() < time && time - entry.lastActiveTime() > KeepAfterActiveMs;
}

bool SeatDnsModule::makeRoom(const QString &address, qint64 time, QHash<QString, DnsParsed_VModel *> &byKey)
{
    auto giveWay = [&](int index) {
        byKey.remove(m_entries.at(index)->entryKey());
        removeAt(index);
    };
    auto oldest = [&](bool sameAddressOnly) {
        int found = -1;
        int held = 0;
        for (int i = 0; i < m_entries.size(); ++i) {
            const DnsParsed_VModel &entry = *m_entries.at(i);
            if (sameAddressOnly && entry.serverIp() != address)
                continue;
            ++held;
            if (mayGiveWay(entry, time) && (found < 0 || entry.lastTickTime() < m_entries.at(found)->lastTickTime()))
                found = i;
        }
        return std::make_pair(held, found);
    };
    auto fromAddress = oldest(true);
    if (fromAddress.first >= MaxEntriesPerAddress) {
        if (fromAddress.second < 0)
            return false;
        giveWay(fromAddress.second);
    }
    if (m_entries.size() >= MaxEntries) {
        const int found = oldest(false).second;
        if (found < 0)
            return false;
        giveWay(found);
    }
    return true;
}

void SeatDnsModule::removeAt(int i)
{
    DnsParsed_VModel *entry = m_entries.at(i);
    m_model->beginRemoveRows(QModelIndex(), i, i);
    m_entries.removeAt(i);
    m_model->endRemoveRows();
    delete entry;
    for (int j = i; j < m_entries.size(); ++j)
        m_entries.at(j)->index = j;
}

void SeatDnsModule::activate(DnsParsed_VModel *entry, qint64 time)
{
    if (m_active) {
        m_active->setLastActiveTime(time);
        m_active->setIsActive(false);
        rowChanged(*m_active);
    }
    m_active = entry;
    emit activeDnsChanged();
    entry->setLastActiveTime(DnsParsed_VModel::ActiveForever);
    entry->setIsActive(true);
    rowChanged(*entry);
}

void SeatDnsModule::dnsActive(int index)
{
    if (index < 0 || index >= m_entries.size() || !hasClock())
        return;
    DnsParsed_VModel *entry = m_entries.at(index);
    if (entry == m_active)
        return;
    activate(entry, now());
}

void SeatDnsModule::dnsCancel()
{
    if (!m_active || !hasClock())
        return;
    m_active->setLastActiveTime(now());
    m_active->setIsActive(false);
    rowChanged(*m_active);
    m_active = nullptr;
    emit activeDnsChanged();
}

ushort SeatDnsModule::activeSeatPort()
{
    if (!m_active || !hasClock())
        return 0;
    if (m_active->isOverTime()) {
        for (DnsParsed_VModel *entry : qAsConst(m_entries)) {
            if (entry != m_active && !entry->isOverTime() && entry->serverIp() == m_active->serverIp()) {
                activate(entry, now());
                break;
            }
        }
    }
    return m_active->seatPort();
}
