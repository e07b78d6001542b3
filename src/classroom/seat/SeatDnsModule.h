#pragma once

#include "net/discovery/IDnsObserver.h"
#include "net/link/LinkClock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

class DnsAnnouncement;
class DnsParsed_VModel;
class SeatLoginPart;
class TransUdper;
template<typename T>
class GeneralListModel;

// The centrals this seat hears, one entry per central identity and address, in the order first
// heard. An entry goes stale after 20 s of silence and is removed after 40 s unless it is the
// active host (or stopped being it less than 5 s before). The list is bounded in all and per
// sender address: any instance can sign an announcement, so a flood of made-up identities must
// not grow it; a newcomer beyond a bound takes the place of the entry heard longest ago, and an
// entry heard in the same batch or the active host is never pushed out.
class SeatDnsModule : public QObject, public IDnsObserver
{
    Q_OBJECT
    Q_PROPERTY(QVariant dnsList READ dnsList NOTIFY dnsListChanged)
    Q_PROPERTY(QObject *activeDns READ activeDnsObject NOTIFY activeDnsChanged)
public:
    static constexpr qint64 StaleAfterMs = 20000;
    static constexpr qint64 RemoveAfterMs = 40000;
    static constexpr qint64 KeepAfterActiveMs = 5000;
    static constexpr int MaxEntries = 64;
    static constexpr int MaxEntriesPerAddress = 4;

    SeatDnsModule(TransUdper *udper, SeatLoginPart *loginPart, QObject *parent = nullptr);
    ~SeatDnsModule() override;

    // Tests measure the entries' ages on a clock of their own.
    void setClock(LinkClock clock);

    QVariant dnsList() const;
    DnsParsed_VModel *activeDns() const { return m_active; }
    QObject *activeDnsObject() const;
    int count() const { return m_entries.size(); }
    DnsParsed_VModel *dnsAt(int index) const;
    ushort activeSeatPort();

    void onAnnouncement(const QList<DnsAnnouncement *> &announcements) override;
    // Until the next entry goes stale or may be removed; -1 with none to age. A change of the
    // active host (activeDnsChanged) moves it.
    qint64 msUntilAging() const override;

    Q_INVOKABLE void dnsActive(int index);
    Q_INVOKABLE void dnsCancel();

signals:
    void dnsListChanged();
    void activeDnsChanged();

private:
    bool hasClock() const;
    qint64 now() const;
    DnsParsed_VModel *entryOf(const DnsAnnouncement &announcement, qint64 time) const;
    void refresh(DnsParsed_VModel &entry, const DnsParsed_VModel &heard, qint64 time);
    void rowChanged(const DnsParsed_VModel &entry);
    void activate(DnsParsed_VModel *entry, qint64 time);
    // Makes room for a newcomer from `address` heard at `time`; false when no entry may give way.
    bool makeRoom(const QString &address, qint64 time, QHash<QString, DnsParsed_VModel *> &byKey);
    bool mayGiveWay(const DnsParsed_VModel &entry, qint64 time) const;
    void removeAt(int index);

    QPointer<TransUdper> m_udper;
    LinkClock m_clock;
    SeatLoginPart *m_loginPart = nullptr;
    QList<DnsParsed_VModel *> m_entries;
    std::unique_ptr<GeneralListModel<DnsParsed_VModel>> m_model;
    DnsParsed_VModel *m_active = nullptr;
};
