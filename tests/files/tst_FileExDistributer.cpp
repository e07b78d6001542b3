#include "files/distribute/FileExDistributer.h"
#include "files/distribute/PieceHeader.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int PieceSize = PieceHeader::PieceSize;

QByteArray content(quint32 identity, qint64 size)
{
    QByteArray bytes(int(size), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + int(identity) * 13 + i / 1280) & 0xFF);
    return bytes;
}

// The round's files on disk, each with the open handle the central stock would lend.
struct Files
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QFile>> handles;

    QFile *add(quint32 identity, qint64 size)
    {
        auto file = std::make_unique<QFile>(dir.filePath(QStringLiteral("file_%1.bin").arg(identity)));
        if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
            return nullptr;
        file->write(content(identity, size));
        file->flush();
        handles.push_back(std::move(file));
        return handles.back().get();
    }
};

// One finished pass as the driver reads it: "first..last" entry indexes, then per entry of the
// range its first and last piece ("-" when none issued, "failed").
QString describePass(const FileExDistributer &d)
{
    if (d.passFirst() < 0)
        return QStringLiteral("empty");
    QStringList parts;
    for (int i = d.passFirst(); i <= d.passLast(); ++i) {
        const FileExDistributer::FileEntry *e = d.entryAt(i);
        if (e->failed)
            parts << QStringLiteral("failed");
        else if (e->last == 0)
            parts << QStringLiteral("-");
        else
            parts << QStringLiteral("%1-%2").arg(e->first).arg(e->last);
    }
    return QStringLiteral("%1..%2 [%3]").arg(d.passFirst()).arg(d.passLast()).arg(parts.join(QLatin1Char(' ')));
}

bool waitPass(FileExDistributer &d)
{
    return d.waitPass(60000);
}

// Passes until one issues nothing (at most `limit`), described one after another.
QStringList runAllPasses(FileExDistributer &d, int limit = 10)
{
    QStringList passes;
    d.begin();
    for (int i = 0; i < limit; ++i) {
        if (!waitPass(d))
            return passes << QStringLiteral("hung");
        passes << describePass(d);
        if (d.passFirst() < 0)
            break;
        if (!d.proceed())
            return passes << QStringLiteral("proceed refused");
    }
    return passes;
}

// A clock that stands still at 0.
qint64 frozen()
{
    return 0;
}

bool inPrivateNetwork()
{
    return qgetenv("KESTRANEL_NETNS") == "1";
}

} // namespace

class tst_FileExDistributer : public QObject
{
    Q_OBJECT

private slots:
    void issuesEveryPieceWithItsHeader_data();
    void issuesEveryPieceWithItsHeader();
    void stopRule_data();
    void stopRule();
    void progressAtMostOnceASecond();
    void unreadableFileIsSkipped_data();
    void unreadableFileIsSkipped();
    void proceedWhilePassRuns();
    void endStopsARunningPass();
    void secondRoundIssuesOnlyItsFiles();
    void refusesChangesWhileStarted();
    void noSenderEndsMulticast();

private:
    // A receiver on `group` (a multicast group, or 127.0.0.1) with the port it listens on.
    std::unique_ptr<QUdpSocket> receiver(const QString &group)
    {
        auto socket = std::make_unique<QUdpSocket>();
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        const QHostAddress group_(group);
        if (group_.isMulticast()) {
            if (!socket->bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
                return nullptr;
            QNetworkInterface lo;
            for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
                if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
                    lo = iface;
            }
            if (!socket->joinMulticastGroup(group_, lo))
                return nullptr;
        } else if (!socket->bind(QHostAddress(group), 0)) {
            return nullptr;
        }
        return socket;
    }
};

void tst_FileExDistributer::issuesEveryPieceWithItsHeader_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::newRow("1281 bytes: 1280 + 1, loopback") << "127.0.0.1" << QList<qint64>{1281};
    QTest::newRow("1 byte, 1280 and 20 pieces + 7, loopback")
        << "127.0.0.1" << QList<qint64>{1, 1280, 20 * PieceSize + 7};
    QTest::newRow("1281 bytes and 12 whole pieces, multicast")
        << "239.77.1.2" << QList<qint64>{1281, 12 * PieceSize};
}

void tst_FileExDistributer::issuesEveryPieceWithItsHeader()
{
    QFETCH(QString, group);
    QFETCH(QList<qint64>, sizes);
    if (QHostAddress(group).isMulticast() && !inPrivateNetwork())
        QSKIP("multicast only inside scripts/netns.sh");
    auto rx = receiver(group);
    QVERIFY(rx);

    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    d.setClock(frozen);
    QMap<quint32, QByteArray> expected;
    int datagrams = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const quint32 identity = 1000 + quint32(i) * 3;
        QFile *file = files.add(identity, sizes[i]);
        QVERIFY(file);
        QVERIFY(d.addFile(file, identity));
        expected[identity] = content(identity, sizes[i]);
        datagrams += int(PieceHeader::pieceCount(quint64(sizes[i])));
    }
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), group, rx->localPort()));

    QStringList whole;
    for (int i = 0; i < sizes.size(); ++i)
        whole << QStringLiteral("1-%1").arg(PieceHeader::pieceCount(quint64(sizes[i])));
    const QString onePass = QStringLiteral("0..%1 [%2]").arg(sizes.size() - 1).arg(whole.join(QLatin1Char(' ')));
    // Within the pass time everything goes in one pass, and the next pass has nothing to issue.
    QCOMPARE(runAllPasses(d), (QStringList{onePass, QStringLiteral("empty")}));

    QMap<quint32, QByteArray> received;
    QMap<quint32, QSet<quint32>> seen;
    QTRY_VERIFY(rx->hasPendingDatagrams());
    int got = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (rx->hasPendingDatagrams()) {
                const QNetworkDatagram dg = rx->receiveDatagram();
                ++got;
                const QByteArray bytes = dg.data();
                PieceHeader header;
                if (!header.read(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()))
                    return false;
                const QByteArray &file = expected.value(header.identity);
                if (!header.fitsFile(quint64(file.size())) || seen[header.identity].contains(header.piece))
                    return false;
                seen[header.identity].insert(header.piece);
                if (bytes.mid(9) != file.mid(int(PieceHeader::pieceOffset(header.piece)), header.dataLength()))
                    return false;
                received[header.identity].append(bytes.mid(9));
            }
            return got >= datagrams;
        }(),
        5000);
    QCOMPARE(got, datagrams);
    // Sent in order, so the pieces put together are the files.
    QCOMPARE(received, expected);
    d.end();
}

void tst_FileExDistributer::stopRule_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<qint64>("passMs");
    QTest::addColumn<int>("msPerReading");
    QTest::addColumn<QStringList>("passes");
    const qint64 thousand = 1000LL * PieceSize;
    QTest::newRow("1000 pieces past the pass time: 840, then 841 on")
        << QList<qint64>{thousand} << qint64(0) << 0
        << QStringList{"0..0 [1-840]", "0..0 [841-976]", "0..0 [977-1000]", "empty"};
    QTest::newRow("1000 pieces, pass time reached at piece 800 of an 8 s pass")
        << QList<qint64>{thousand} << qint64(8000) << 10
        << QStringList{"0..0 [1-840]", "0..0 [841-1000]", "empty"};
    QTest::newRow("1000 pieces within the pass time: one pass")
        << QList<qint64>{thousand} << qint64(8000) << 0 << QStringList{"0..0 [1-1000]", "empty"};
    QTest::newRow("file ending past the pass time ends the pass, next file from piece 1")
        << QList<qint64>{10LL * PieceSize, 10LL * PieceSize - 5} << qint64(0) << 0
        << QStringList{"0..1 [1-10 -]", "1..1 [1-10]", "empty"};
    QTest::newRow("fewer than 5 pieces in the pass do not stop it")
        << QList<qint64>{4LL * PieceSize, 10LL * PieceSize} << qint64(0) << 0
        << QStringList{"0..1 [1-4 1-10]", "empty"};
    QTest::newRow("17 pieces stop at 16 (3 > 1 left); the last one leads into the next file")
        << QList<qint64>{1281, 17LL * PieceSize, thousand} << qint64(0) << 0
        << QStringList{"0..1 [1-2 1-16]", "1..2 [17-17 1-840]", "2..2 [841-976]", "2..2 [977-1000]", "empty"};
}

void tst_FileExDistributer::stopRule()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, passMs);
    QFETCH(int, msPerReading);
    QFETCH(QStringList, passes);

    QUdpSocket sink;  // bound and never read: what does not fit its buffer is dropped
    QVERIFY(sink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    auto ticks = std::make_shared<std::atomic<qint64>>(0);
    // Every reading moves the clock on, so a pass reaches its time after a known number of pieces;
    // each pass restarts the count.
    d.setClock([ticks, msPerReading] { return ticks->fetch_add(1) * msPerReading; });
    d.setPassDuration(passMs);
    for (int i = 0; i < sizes.size(); ++i)
        QVERIFY(d.addFile(files.add(quint32(i + 1), sizes[i]), quint32(i + 1)));
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), sink.localPort()));

    QStringList seen;
    d.begin();
    for (int i = 0; i < 10; ++i) {
        QVERIFY(waitPass(d));
        seen << describePass(d);
        if (d.passFirst() < 0)
            break;
        ticks->store(0);
        QVERIFY(d.proceed());
    }
    QCOMPARE(seen, passes);
    d.end();
}

void tst_FileExDistributer::progressAtMostOnceASecond()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    auto ticks = std::make_shared<std::atomic<qint64>>(0);
    d.setClock([ticks] { return ticks->fetch_add(1) * 10; });
    QVERIFY(d.addFile(files.add(9, 1000LL * PieceSize), 9));
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), sink.localPort()));
    QSignalSpy progress(&d, &FileExDistributer::progress);
    d.begin();
    QVERIFY(waitPass(d));
    QCOMPARE(describePass(d), QStringLiteral("0..0 [1-840]"));
    // 840 pieces at 10 ms each: a report about every 100 pieces, never closer.
    QCOMPARE(progress.count(), 8);
    long previous = 0;
    for (const QList<QVariant> &args : progress) {
        QCOMPARE(args.at(0).toUInt(), 9u);
        const long piece = args.at(1).value<long>();
        QVERIFY2(piece - previous >= 100, qPrintable(QString::number(piece)));
        QVERIFY(piece <= 840);
        previous = piece;
    }
    d.end();
}

void tst_FileExDistributer::unreadableFileIsSkipped_data()
{
    QTest::addColumn<bool>("removed");
    // Removed: its own handle cannot open it. Truncated to one piece: piece 2 reads nothing.
    QTest::newRow("removed after it was added") << true;
    QTest::newRow("shorter than announced") << false;
}

void tst_FileExDistributer::unreadableFileIsSkipped()
{
    QFETCH(bool, removed);
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    d.setClock(frozen);
    QVERIFY(d.addFile(files.add(1, 3LL * PieceSize), 1));
    QFile *bad = files.add(2, 3LL * PieceSize);
    QVERIFY(d.addFile(bad, 2));
    QVERIFY(d.addFile(files.add(3, 2LL * PieceSize), 3));
    if (removed)
        QVERIFY(QFile::remove(bad->fileName()));
    else
        QVERIFY(QFile(bad->fileName()).resize(PieceSize));
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), sink.localPort()));
    QSignalSpy progress(&d, &FileExDistributer::progress);

    QCOMPARE(runAllPasses(d), (QStringList{QStringLiteral("0..2 [1-3 failed 1-2]"), QStringLiteral("empty")}));
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0).at(0).toUInt(), 2u);
    QCOMPARE(progress.at(0).at(1).value<long>(), -1L);
    d.end();
}

void tst_FileExDistributer::proceedWhilePassRuns()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    QVERIFY(!d.proceed());  // not begun
    // The pass holds at its first clock reading until the test lets it go.
    auto entered = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    auto first = std::make_shared<std::atomic_bool>(true);
    d.setClock([entered, release, first] {
        if (first->exchange(false)) {
            entered->release();
            release->acquire();
        }
        return qint64(0);
    });
    QVERIFY(d.addFile(files.add(4, 5LL * PieceSize), 4));
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), sink.localPort()));
    d.begin();
    QVERIFY(entered->tryAcquire(1, 10000));
    QVERIFY(d.isRunning());
    QVERIFY(!d.proceed());
    QVERIFY(d.started());
    release->release();
    QVERIFY(waitPass(d));
    QCOMPARE(describePass(d), QStringLiteral("0..0 [1-5]"));
    QVERIFY(d.proceed());
    QVERIFY(waitPass(d));
    QCOMPARE(describePass(d), QStringLiteral("empty"));
    d.end();
    QVERIFY(!d.started());
    QVERIFY(!d.proceed());
}

void tst_FileExDistributer::endStopsARunningPass()
{
    auto rx = receiver(QStringLiteral("127.0.0.1"));
    QVERIFY(rx);
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    // The pass holds at its sixth clock reading (after piece 5) until `end` has cleared `started`.
    auto entered = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    auto readings = std::make_shared<std::atomic<int>>(0);
    d.setClock([entered, release, readings] {
        if (readings->fetch_add(1) == 5) {
            entered->release();
            release->tryAcquire(1, 10000);
        }
        return qint64(0);
    });
    QVERIFY(d.addFile(files.add(5, 1000LL * PieceSize), 5));
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), rx->localPort()));
    d.begin();
    QVERIFY(entered->tryAcquire(1, 10000));
    std::thread letGo([&d, release] {
        while (d.started())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release->release();
    });
    d.end();
    letGo.join();
    QVERIFY(!d.isRunning());
    QCOMPARE(d.entryCount(), 0);
    int count = 0;
    while (rx->hasPendingDatagrams()) {
        rx->receiveDatagram();
        ++count;
    }
    // Piece 5 was sent before the hold; nothing after it.
    QCOMPARE(count, 5);
}

void tst_FileExDistributer::secondRoundIssuesOnlyItsFiles()
{
    auto rx = receiver(QStringLiteral("127.0.0.1"));
    QVERIFY(rx);
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    d.setClock(frozen);
    QSignalSpy started(&d, &FileExDistributer::startedChanged);
    QVERIFY(d.addFile(files.add(11, 3LL * PieceSize), 11));
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), rx->localPort()));
    QCOMPARE(runAllPasses(d), (QStringList{QStringLiteral("0..0 [1-3]"), QStringLiteral("empty")}));
    d.end();
    QCOMPARE(started.count(), 2);
    QCOMPARE(d.entryCount(), 0);
    QTRY_VERIFY(rx->hasPendingDatagrams());
    while (rx->hasPendingDatagrams())
        rx->receiveDatagram();

    QVERIFY(d.addFile(files.add(12, 2LL * PieceSize + 1), 12));
    QCOMPARE(runAllPasses(d), (QStringList{QStringLiteral("0..0 [1-3]"), QStringLiteral("empty")}));
    QCOMPARE(d.entryOf(11), nullptr);
    QVERIFY(d.entryOf(12));
    d.end();
    QSet<quint32> identities;
    int count = 0;
    QTRY_VERIFY(rx->hasPendingDatagrams());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (rx->hasPendingDatagrams()) {
                const QByteArray bytes = rx->receiveDatagram().data();
                PieceHeader header;
                if (header.read(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()))
                    identities.insert(header.identity);
                ++count;
            }
            return count >= 3;
        }(),
        5000);
    QCOMPARE(count, 3);
    QCOMPARE(identities, QSet<quint32>{12});
}

void tst_FileExDistributer::refusesChangesWhileStarted()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    d.begin();  // nothing added: stays stopped
    QVERIFY(!d.started());
    QVERIFY(!d.addFile(nullptr, 1));
    QVERIFY(d.addFile(files.add(1, 10), 1));
    QVERIFY(!d.addFile(files.add(2, 10), 1));  // identity taken
    QVERIFY(d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), sink.localPort()));
    d.begin();
    QVERIFY(d.started());
    QVERIFY(!d.addFile(files.add(3, 10), 3));
    QVERIFY(!d.setup(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), 1));
    QVERIFY(waitPass(d));
    QCOMPARE(d.entryCount(), 1);
    d.end();
}

void tst_FileExDistributer::noSenderEndsMulticast()
{
    // An address no adapter holds cannot be bound: the pass issues nothing instead of repeating
    // refused sends, and the driver moves on to compensation.
    Files files;
    const auto ownedD = std::make_unique<FileExDistributer>();
    FileExDistributer &d = *ownedD;
    QVERIFY(d.addFile(files.add(1, 3LL * PieceSize), 1));
    QVERIFY(d.setup(QStringLiteral("192.0.2.77"), QStringLiteral("127.0.0.1"), 9));
    QCOMPARE(runAllPasses(d), QStringList{QStringLiteral("empty")});
    d.end();
}

QTEST_GUILESS_MAIN(tst_FileExDistributer)
#include "tst_FileExDistributer.moc"
