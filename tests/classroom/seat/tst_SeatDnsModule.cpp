#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/SeatDnsModule.h"
#include "net/discovery/DnsAnnouncement.h"

#include <QAbstractListModel>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<DnsAnnouncement> heard(uint8_t id, const char *address, int rows, int columns, quint16 seatPort = 5000)
{
    auto a = std::make_unique<DnsAnnouncement>();
    std::memset(a->identity.casterId, id, sizeof a->identity.casterId);
    a->senderAddress = address;
    a->seatInfo.rowCount = rows;
    a->seatInfo.columnCount = columns;
    a->seatInfo.seatPort = seatPort;
    std::memset(a->seatInfo.seatFileKey, 0xAB, sizeof a->seatInfo.seatFileKey);
    a->notice.filePort = 2100;
    a->notice.hostName.setText(QStringLiteral("teacher-pc"));
    a->notice.version = AppVersion(1, 4, 2, 9);
    return a;
}

} // namespace

class tst_SeatDnsModule : public QObject
{
    Q_OBJECT

    qint64 clock = 100000;
    std::unique_ptr<SeatDnsModule> dns;

    void hear(std::initializer_list<DnsAnnouncement *> batch) { dns->onAnnouncement(QList<DnsAnnouncement *>(batch)); }
    void silence(qint64 ms)
    {
        clock += ms;
        dns->onAnnouncement({});
    }

private slots:
    void init()
    {
        clock = 100000;
        dns = std::make_unique<SeatDnsModule>(nullptr, nullptr);
        dns->setClock([this] { return clock; });
    }

    void entryFieldsAndRoles()
    {
        auto a = heard(1, "10.1.0.2", 4, 6);
        a->seatInfo.setPasswordRequired(true);
        hear({a.get()});
        QCOMPARE(dns->count(), 1);
        DnsParsed_VModel *e = dns->dnsAt(0);
        QCOMPARE(e->seatFileName(), QString(QStringLiteral("ab")).repeated(48));
        QCOMPARE(e->versionStr(), QStringLiteral("1.4.2.9"));
        QCOMPARE(e->deviceName(), QStringLiteral("teacher-pc"));
        QCOMPARE(e->uuid(), QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQ=="));
        QVERIFY(e->requirePassword());
        QCOMPARE(e->lastTickTime(), clock);
        auto *model = dns->dnsList().value<QAbstractListModel *>();
        QVERIFY(model);
        QCOMPARE(model->roleNames().value(11), QByteArray("serverIp"));
        QCOMPARE(model->data(model->index(0), 11).toString(), QStringLiteral("10.1.0.2"));
        QCOMPARE(model->data(model->index(0), 3).toInt(), 5000);
    }

    void withoutSeatMapNeverListed()
    {
        auto none = heard(1, "10.1.0.2", 0, 0);
        auto half = heard(2, "10.1.0.3", 3, 0);
        hear({none.get(), half.get()});
        QCOMPARE(dns->count(), 0);
    }

    void oneEntryPerCentralAndAddress()
    {
        auto a = heard(1, "10.1.0.2", 2, 2);
        auto again = heard(1, "10.1.0.2", 3, 3);
        auto otherAddress = heard(1, "10.2.0.2", 2, 2);
        auto restarted = heard(7, "10.1.0.2", 2, 2);
        QSignalSpy inserted(dns->dnsList().value<QAbstractListModel *>(), &QAbstractItemModel::rowsInserted);
        hear({a.get(), again.get()});
        QCOMPARE(dns->count(), 1);
        QCOMPARE(int(dns->dnsAt(0)->rowCount()), 3);
        hear({otherAddress.get(), restarted.get()});
        QCOMPARE(dns->count(), 3);
        QCOMPARE(inserted.count(), 3);
    }

    void staleAfter20sRemovedAfter40s()
    {
        auto a = heard(1, "10.1.0.2", 2, 2);
        auto b = heard(2, "10.1.0.5", 2, 2);
        QCOMPARE(dns->msUntilAging(), qint64(-1));
        hear({a.get(), b.get()});
        // Between announcements the list asks to be aged when the next entry goes stale or out.
        QCOMPARE(dns->msUntilAging(), qint64(20000));
        silence(19999);
        QVERIFY(!dns->dnsAt(0)->isOverTime());
        QCOMPARE(dns->msUntilAging(), qint64(1));
        silence(1);
        QVERIFY(dns->dnsAt(0)->isOverTime());
        QCOMPARE(dns->msUntilAging(), qint64(20000));
        hear({b.get()});
        QVERIFY(!dns->dnsAt(1)->isOverTime());
        silence(19999);
        QCOMPARE(dns->count(), 2);
        QCOMPARE(dns->msUntilAging(), qint64(1));
        silence(1);
        QCOMPARE(dns->count(), 1);
        QCOMPARE(dns->msUntilAging(), qint64(20000));
        QCOMPARE(dns->dnsAt(0)->serverIp(), QStringLiteral("10.1.0.5"));
        QCOMPARE(dns->dnsAt(0)->index, 0);
        hear({a.get()});                    // heard again: a new entry at the end
        QCOMPARE(dns->count(), 2);
        QCOMPARE(dns->dnsAt(1)->index, 1);
    }

    void activeEntryStaysUntilFiveSecondsAfterCancel()
    {
        auto a = heard(1, "10.1.0.2", 2, 2);
        hear({a.get()});
        QSignalSpy changed(dns.get(), &SeatDnsModule::activeDnsChanged);
        dns->dnsActive(1);                  // index == count
        QVERIFY(!dns->activeDns());
        dns->dnsActive(0);
        QCOMPARE(dns->activeDns(), dns->dnsAt(0));
        QVERIFY(dns->dnsAt(0)->isActive());
        QCOMPARE(dns->dnsAt(0)->lastActiveTime(), DnsParsed_VModel::ActiveForever);
        dns->dnsActive(0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dns->msUntilAging(), qint64(20000));
        silence(100000);
        QCOMPARE(dns->count(), 1);
        // Stale and active: nothing to age until the student lets it go.
        QCOMPARE(dns->msUntilAging(), qint64(-1));
        dns->dnsCancel();
        QCOMPARE(changed.count(), 2);
        QVERIFY(!dns->activeDns());
        QCOMPARE(dns->msUntilAging(), qint64(5001));
        silence(5000);
        QCOMPARE(dns->count(), 1);
        QCOMPARE(dns->msUntilAging(), qint64(1));
        silence(1);
        QCOMPARE(dns->count(), 0);
        QCOMPARE(dns->msUntilAging(), qint64(-1));
    }

    void activeMovesToRestartedCentral()
    {
        auto old = heard(1, "10.1.0.2", 2, 2, 5000);
        hear({old.get()});
        dns->dnsActive(0);
        QCOMPARE(dns->activeSeatPort(), ushort(5000));
        auto restarted = heard(9, "10.1.0.2", 2, 2, 6000);
        clock += 10000;
        hear({restarted.get()});
        QCOMPARE(dns->activeSeatPort(), ushort(5000));   // not stale yet
        clock += 10000;
        hear({restarted.get()});
        QVERIFY(dns->dnsAt(0)->isOverTime());
        QCOMPARE(dns->activeSeatPort(), ushort(6000));
        QCOMPARE(dns->activeDns(), dns->dnsAt(1));
        QVERIFY(!dns->dnsAt(0)->isActive());
        QCOMPARE(dns->dnsAt(0)->lastActiveTime(), clock);
    }

    // Anyone can sign an announcement, so a flood of made-up identities is bounded: one address
    // never holds more than a few entries, the whole list stays capped, what was pushed out is
    // freed, and the central the student chose stays listed.
    void floodOfForgedIdentities_data()
    {
        QTest::addColumn<bool>("manyAddresses");
        QTest::newRow("one host") << false;
        QTest::newRow("a new address for every datagram") << true;
    }

    void floodOfForgedIdentities()
    {
        QFETCH(bool, manyAddresses);
        auto real = heard(1, "10.1.0.2", 2, 2, 5000);
        hear({real.get()});
        dns->dnsActive(0);
        auto *model = dns->dnsList().value<QAbstractListModel *>();

        // 240 000 announcements over 120 s: 200 in every 100 ms batch, each with its own identity;
        // the real central keeps announcing every 3 s.
        quint32 forged = 0;
        for (int batch = 0; batch < 1200; ++batch) {
            clock += 100;
            std::vector<std::unique_ptr<DnsAnnouncement>> owned;
            QList<DnsAnnouncement *> list;
            for (int i = 0; i < 200; ++i, ++forged) {
                const QByteArray address = manyAddresses
                    ? QStringLiteral("10.%1.%2.%3").arg(forged >> 16 & 0xFF).arg(forged >> 8 & 0xFF).arg(forged & 0xFF).toLatin1()
                    : QByteArray("10.66.0.7");
                owned.push_back(heard(0, address.constData(), 10, 10));
                std::memcpy(owned.back()->identity.casterId, &forged, sizeof forged);
                list << owned.back().get();
            }
            if (batch % 30 == 0)
                list << real.get();
            dns->onAnnouncement(list);
            QVERIFY(dns->count() <= SeatDnsModule::MaxEntries);
        }
        QCOMPARE(model->rowCount(), dns->count());
        QCOMPARE(dns->findChildren<DnsParsed_VModel *>().size(), dns->count());
        int fromFlood = 0;
        for (int i = 0; i < dns->count(); ++i) {
            QCOMPARE(dns->dnsAt(i)->index, i);
            fromFlood += dns->dnsAt(i)->serverIp() == QLatin1String("10.66.0.7") ? 1 : 0;
        }
        if (!manyAddresses)
            QCOMPARE(fromFlood, SeatDnsModule::MaxEntriesPerAddress);
        QVERIFY(dns->activeDns());
        QCOMPARE(dns->activeDns()->serverIp(), QStringLiteral("10.1.0.2"));
        QCOMPARE(dns->activeSeatPort(), ushort(5000));

        // Once the flood stops, its entries expire like any silent central's.
        silence(SeatDnsModule::RemoveAfterMs);
        QCOMPARE(dns->count(), 1);
        QCOMPARE(dns->findChildren<DnsParsed_VModel *>().size(), 1);
    }

    // A newcomer takes the place of the entry heard longest ago, never of one heard in the same
    // batch: the first centrals of a burst keep their places.
    void fullListKeepsTheFirstOfABurst()
    {
        std::vector<std::unique_ptr<DnsAnnouncement>> owned;
        QList<DnsAnnouncement *> burst;
        for (int i = 0; i < SeatDnsModule::MaxEntries + 10; ++i) {
            owned.push_back(heard(uint8_t(i + 1), qPrintable(QStringLiteral("10.2.0.%1").arg(i + 1)), 2, 2));
            burst << owned.back().get();
        }
        dns->onAnnouncement(burst);
        QCOMPARE(dns->count(), SeatDnsModule::MaxEntries);
        QCOMPARE(dns->dnsAt(0)->serverIp(), QStringLiteral("10.2.0.1"));
        clock += 1000;
        auto later = heard(0xEE, "10.3.0.1", 2, 2);
        auto firstAgain = heard(1, "10.2.0.1", 2, 2);
        hear({firstAgain.get(), later.get()});
        QCOMPARE(dns->count(), SeatDnsModule::MaxEntries);
        QCOMPARE(dns->dnsAt(0)->serverIp(), QStringLiteral("10.2.0.1"));       // heard again: kept
        QCOMPARE(dns->dnsAt(1)->serverIp(), QStringLiteral("10.2.0.3"));       // 10.2.0.2 gave way
        QCOMPARE(dns->dnsAt(dns->count() - 1)->serverIp(), QStringLiteral("10.3.0.1"));
    }

    void noClockNoActivation()
    {
        SeatDnsModule bare(nullptr, nullptr);
        auto a = heard(1, "10.1.0.2", 2, 2);
        bare.onAnnouncement({a.get()});
        bare.dnsActive(0);
        QVERIFY(!bare.activeDns());
        QCOMPARE(bare.activeSeatPort(), ushort(0));
    }
};

QTEST_GUILESS_MAIN(tst_SeatDnsModule)
#include "tst_SeatDnsModule.moc"
