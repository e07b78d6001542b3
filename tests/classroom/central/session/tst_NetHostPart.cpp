#include "CentralTestEnv.h"
#include "PrivateNetns.h"
#include "RecordingFileHost.h"

#include "classroom/central/session/NetCardIp_VModel.h"
#include "classroom/central/session/NetHostPart.h"
#include "history/ContentKey.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/wire/SeatComData.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

SeatComData chart(const QString &team)
{
    SeatComData c;
    c.rowCount = 2;
    c.columnCount = 2;
    c.teamName.setText(team);
    c.userName.setText(QStringLiteral("Teacher Li"));
    for (quint32 r = 1; r <= 2; ++r)
        for (quint32 col = 1; col <= 2; ++col)
            c.seats.append(SeatData(r, col, QStringLiteral("S%1-%2").arg(r).arg(col)));
    return c;
}

} // namespace

// The network part: the adapter scan and choice, and the seat-chart store the announcer files
// and the login looks up.
class tst_NetHostPart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CentralTestEnv> env;
    bool ownNetns = false;

    std::unique_ptr<NetHostPart> part(IFileHostClaim *host = nullptr)
    {
        auto p = std::make_unique<NetHostPart>(host, [] { return quint16(4321); }, nullptr);
        p->setRootFolder(env->ftpServer);
        p->setDatabase(env->database.db);
        return p;
    }

    QString teamFile(const QString &key) const { return env->ftpServer + QStringLiteral("/Team/") + key; }

    static QString keyOf(const DnsSeatInfo &info)
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(info.seatFileKey), 48).toHex());
    }

private slots:
    void initTestCase()
    {
        // Before any thread exists, so that every later thread and child shares the namespace.
        ownNetns = PrivateNetns::enter();
    }

    void init() { env = std::make_unique<CentralTestEnv>(); }
    void cleanup() { env.reset(); }

    // The same chart stored twice: one file named by its content, one sidecar, one History row
    // carrying the newer revision; the seat-info record gets the key's 48 bytes.
    void sameChartStoredTwiceIsOneFileAndOneRow()
    {
        auto p = part();
        const QByteArray blob = chart(QStringLiteral("Class 3")).toByteArray();
        DnsSeatInfo first;
        p->dnsStoreSeatFile(blob, 4, first);
        const QString key = keyOf(first);
        QCOMPARE(key, ContentKey::of(blob));
        const QDateTime written = QFileInfo(teamFile(key)).lastModified();

        DnsSeatInfo second;
        p->dnsStoreSeatFile(blob, 5, second);
        QCOMPARE(keyOf(second), key);

        const QStringList files = QDir(env->ftpServer + QStringLiteral("/Team")).entryList(QDir::Files);
        QCOMPARE(files, QStringList{key});
        QCOMPARE(QDir(env->ftpServer + QStringLiteral("/Team/FileMeta")).entryList(QDir::Files), QStringList{key});
        QFile file(teamFile(key));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), blob);
        QCOMPARE(QFileInfo(teamFile(key)).lastModified(), written);
        QCOMPARE(env->database.column(QStringLiteral("History"), QStringLiteral("content"),
                                      QStringLiteral("type = 5 and title = '%1'").arg(key)),
                 QVariantList{QStringLiteral("5")});
        QCOMPARE(p->fileOfIdentity(key), 5);
    }

    // A partial or damaged file with an incomplete sidecar is written again, cut to the chart.
    void incompleteFileIsWrittenAgain()
    {
        auto p = part();
        const QByteArray blob = chart(QStringLiteral("Class 4")).toByteArray();
        const QString key = ContentKey::of(blob);
        QDir().mkpath(env->ftpServer + QStringLiteral("/Team"));
        QFile stale(teamFile(key));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(blob.size() + 100, 'x'));
        stale.close();

        DnsSeatInfo info;
        p->dnsStoreSeatFile(blob, 1, info);
        QFile file(teamFile(key));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), blob);
        QVERIFY(QFile::exists(env->ftpServer + QStringLiteral("/Team/FileMeta/") + key));
    }

    // A failed write leaves no sidecar and no row, so the next store tries again.
    void failedWriteSavesNoSidecar()
    {
        auto p = part();
        const QByteArray blob = chart(QStringLiteral("Class 5")).toByteArray();
        const QString key = ContentKey::of(blob);
        QDir().mkpath(teamFile(key)); // a folder where the file should go
        DnsSeatInfo info;
        p->dnsStoreSeatFile(blob, 2, info);
        QVERIFY(!QFile::exists(env->ftpServer + QStringLiteral("/Team/FileMeta/") + key));
        QCOMPARE(env->database.count(QStringLiteral("History"), QStringLiteral("type = 5")), 0);
        QCOMPARE(p->fileOfIdentity(key), 0);
    }

    // After a restart the cache is empty; the revision is found through the History row (restored
    // at session start), also after it was soft-deleted. Unknown and malformed keys give 0.
    void lookupAfterRestartUsesHistory()
    {
        const QByteArray blob = chart(QStringLiteral("Class 6")).toByteArray();
        QString key;
        {
            auto p = part();
            DnsSeatInfo info;
            p->dnsStoreSeatFile(blob, 9, info);
            key = keyOf(info);
        }
        QVERIFY(env->database.exec(QStringLiteral("update History set isDeleted = 1 where type = 5")));
        auto p = part();
        p->start();
        QCOMPARE(p->fileOfIdentity(key), 9);
        QCOMPARE(p->fileOfIdentity(QString(96, QLatin1Char('0'))), 0);
        QCOMPARE(p->fileOfIdentity(QStringLiteral("' or 1=1 --")), 0);
        p->stop();
        QVERIFY(!p->cache().isRunning());
    }

    // Session start takes every stored chart out of the file host's map: a claimed chart is
    // released once its running transfers have stopped, or after the bounded wait; one that no
    // transfer uses is not claimed and so not released.
    void startReleasesStoredChartsFromFileHost_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<quint32>("users");
        QTest::addColumn<bool>("transfersEnd");
        QTest::addColumn<int>("steps");
        QTest::newRow("no transfer") << false << quint32(0) << true << 0;
        QTest::newRow("claimed, idle") << true << quint32(0) << true << 0;
        QTest::newRow("two transfers stop") << true << quint32(2) << true << 2;
        QTest::newRow("transfer never stops")
            << true << quint32(1) << false << NetHostPart::ReleaseWaitMs / NetHostPart::WaitStepMs;
    }
    void startReleasesStoredChartsFromFileHost()
    {
        QFETCH(bool, inUse);
        QFETCH(quint32, users);
        QFETCH(bool, transfersEnd);
        QFETCH(int, steps);
        RecordingFileHost host;
        host.filesInUse = inUse;
        host.usersAtClaim = users;
        auto p = part(&host);
        int stepped = 0;
        p->setWaitStep([&] {
            ++stepped;
            if (transfersEnd)
                host.finishTransfers();
        });
        DnsSeatInfo info;
        p->dnsStoreSeatFile(chart(QStringLiteral("Class 7")).toByteArray(), 1, info);
        const QString shortKey = keyOf(info).left(8);
        p->start();
        QStringList expected{QStringLiteral("acquire ") + shortKey};
        if (inUse)
            expected << QStringLiteral("release ") + shortKey;
        QCOMPARE(host.calls, expected);
        QCOMPARE(stepped, steps);
        p->stop();
    }

    // Stored entries expire after 300000 ms without a store; an entry a login looked up stays.
    void cacheExpiresOnlyUnreadEntries()
    {
        qint64 now = 1000;
        SeatFileCache cache([&] { return now; });
        cache.put(QStringLiteral("a"), 1);
        cache.put(QStringLiteral("b"), 2);
        int revision = 0;
        QVERIFY(cache.find(QStringLiteral("b"), revision));
        QCOMPARE(revision, 2);
        cache.expireOnce(1000 + SeatFileCache::ExpiryAgeMs);
        QCOMPARE(cache.size(), 2);
        cache.expireOnce(1000 + SeatFileCache::ExpiryAgeMs + 1);
        QCOMPARE(cache.size(), 1);
        QVERIFY(!cache.find(QStringLiteral("a"), revision));
        QVERIFY(cache.find(QStringLiteral("b"), revision));
        // A store again of a read entry takes its new revision and still never expires.
        cache.put(QStringLiteral("b"), 3);
        cache.expireOnce(now + 10 * SeatFileCache::ExpiryAgeMs);
        QVERIFY(cache.find(QStringLiteral("b"), revision));
        QCOMPARE(revision, 3);
    }

    void selectNetCard_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("number");
        QTest::newRow("-1 keeps") << -1 << 0;
        QTest::newRow("size keeps") << 2 << 0;
        QTest::newRow("0 -> 1") << 0 << 1;
        QTest::newRow("1 -> 2") << 1 << 2;
    }

    void selectNetCard()
    {
        QFETCH(int, index);
        QFETCH(int, number);
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(PrivateNetns::ip(QStringLiteral("link add kd9 type ifb")) || PrivateNetns::ip(QStringLiteral("link show kd9")));
        PrivateNetns::ip(QStringLiteral("addr add 10.88.0.1/24 dev kd9"));
        PrivateNetns::ip(QStringLiteral("addr add 10.88.1.1/24 dev kd9"));
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set kd9 up")));
        auto p = part();
        QSignalSpy finished(p.get(), &NetHostPart::netCardQueryingChanged);
        p->beginNetCardQuery();
        QTRY_VERIFY(!p->netCardQuerying());
        QCOMPARE(p->netCardList().size(), 2);
        p->selectNetCard(0);
        QSignalSpy changed(p.get(), &NetHostPart::netCardNumberChanged);
        p->selectNetCard(index);
        QCOMPARE(changed.count(), number ? 1 : 0);
        QCOMPARE(p->netCardNumber(), number ? number : 1);
        PrivateNetns::ip(QStringLiteral("link del kd9"));
    }

    // In a namespace with a peerless interface (ifb: this kernel has no dummy driver; two addresses) and a veth pair: only running, non-loopback
    // IPv4 entries are listed, one per address, the adapters sysfs calls virtual after the others,
    // USB adapters marked; the first becomes the choice. A scan that finds nothing keeps the list.
    void scanListsAdaptersPhysicalFirst()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        for (const char *cmd : {"link add kd0 type ifb", "addr add 10.77.0.1/24 dev kd0",
                                "addr add 10.77.5.1/24 dev kd0", "link set kd0 up",
                                "link add kv0 type veth peer name kv1", "addr add 10.66.0.1/24 dev kv0",
                                "link set kv0 up", "link set kv1 up", "link add kdown type ifb",
                                "addr add 10.55.0.1/24 dev kdown"})
            QVERIFY2(PrivateNetns::ip(QString::fromLatin1(cmd)), cmd);
        for (const char *name : {"kd0", "kv0", "kv1"})
            QVERIFY2(PrivateNetns::waitRunning(QString::fromLatin1(name)), name);

        // A device tree where the peerless one is virtual and the veth end sits on a USB bus.
        QTemporaryDir sysfs;
        const QString root = sysfs.path();
        auto adapter = [&](const QString &name, const QString &device) {
            QDir().mkpath(root + device);
            QFile index(root + device + QStringLiteral("/ifindex"));
            index.open(QIODevice::WriteOnly);
            index.write(QByteArray::number(QNetworkInterface::interfaceIndexFromName(name)));
            index.close();
            QDir().mkpath(root + QStringLiteral("/class/net"));
            QFile::link(root + device, root + QStringLiteral("/class/net/") + name);
        };
        adapter(QStringLiteral("kd0"), QStringLiteral("/devices/virtual/net/kd0"));
        adapter(QStringLiteral("kv0"), QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/net/kv0"));
        adapter(QStringLiteral("kv1"), QStringLiteral("/devices/pci0000:00/0000:00:1f.6/net/kv1"));

        auto p = part();
        p->setSysfsRoot(root);
        QSignalSpy cards(p.get(), &NetHostPart::netCardsChanged);
        p->beginNetCardQuery();
        p->beginNetCardQuery(); // a scan while one runs does nothing
        QVERIFY(p->netCardQuerying());
        QTRY_VERIFY(!p->netCardQuerying());
        QCOMPARE(cards.count(), 1);

        QStringList listed;
        for (NetCardIp_VModel *card : p->netCardList())
            listed << QStringLiteral("%1 %2 %3 usb=%4").arg(card->name(), card->ip(), card->adaptorId()).arg(card->isUsb());
        const QStringList physical{QStringLiteral("kv0 10.66.0.1 kv0 usb=1")};
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.first(), physical.first());
        QCOMPARE(listed.mid(1), (QStringList{QStringLiteral("kd0 10.77.0.1 kd0 usb=0"),
                                            QStringLiteral("kd0 10.77.5.1 kd0 usb=0")}));
        QCOMPARE(p->netCardNumber(), 1);
        NetCardIp_VModel *first = p->selectedNetCard();
        QVERIFY(first);
        QCOMPARE(first->displayName(), QStringLiteral("10.66.0.1 %1 %2").arg(first->humanReadableName(), first->mac()));
        QCOMPARE(first->thread(), p->thread());

        // Without any usable adapter the previous list and choice stay.
        for (const char *cmd : {"link set kd0 down", "link set kv0 down", "link set kv1 down"})
            QVERIFY(PrivateNetns::ip(QString::fromLatin1(cmd)));
        p->selectNetCard(2);
        p->beginNetCardQuery();
        QTRY_VERIFY(!p->netCardQuerying());
        QCOMPARE(p->netCardList().size(), 3);
        QCOMPARE(p->netCardNumber(), 3);
        p->endNetCardQuery(); // idle: nothing
        for (const char *cmd : {"link del kd0", "link del kv0", "link del kdown"})
            PrivateNetns::ip(QString::fromLatin1(cmd));
    }
};

QTEST_GUILESS_MAIN(tst_NetHostPart)
#include "tst_NetHostPart.moc"
