#include "SeatTestEnv.h"

#include "classroom/seat/CoopSeat_VModel.h"
#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/ISeatLoginPage.h"
#include "classroom/seat/SeatLoginPart.h"
#include "core/AppSettings.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

struct Page : ISeatLoginPage
{
    void onAnnouncementReady() override { ++calls; }
    int calls = 0;
};

QString opensslDecrypt(const QString &base64, const QString &key)
{
    QProcess process;
    const QByteArray hexKey = key.toUtf8().leftJustified(16, '\0').left(16).toHex();
    process.start(QStringLiteral("openssl"), {"enc", "-d", "-aes-128-ecb", "-nopad", "-K", QString::fromLatin1(hexKey)});
    process.waitForStarted(5000);
    process.write(QByteArray::fromBase64(base64.toLatin1()));
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return QStringLiteral("<no openssl>");
    QByteArray plain = process.readAllStandardOutput();
    while (plain.endsWith('\0'))
        plain.chop(1);
    return QString::fromUtf8(plain);
}

} // namespace

class tst_SeatLoginPart : public QObject
{
    Q_OBJECT

    std::unique_ptr<SeatTestEnv> env;
    std::unique_ptr<SeatLoginPart> part;

    CoopSeat_VModel *seatAt(int index) const
    {
        return qobject_cast<CoopSeat_VModel *>(part->seats().at(index).value<QObject *>());
    }
    QString settingsValue(const QString &key)
    {
        QSettings settings(env->settingsFile(), QSettings::IniFormat);
        return settings.value(key).toString();
    }

private slots:
    void init()
    {
        env = std::make_unique<SeatTestEnv>();
        part = std::make_unique<SeatLoginPart>();
        part->setStorage(env->ftpClient, env->database.db, &env->log);
    }
    void cleanup()
    {
        part.reset();
        env.reset();
    }

    void loginInfoRoundTripWithEncryptedPassword()
    {
        part->loadLoginInfo();
        QCOMPARE(part->row(), 0);
        QCOMPARE(part->column(), 0);
        QCOMPARE(part->anySeat(), false);
        part->setRow(3);
        part->setColumn(7);
        part->setAnySeat(true);
        part->setPassword(QStringLiteral("Seat-Pw 9"));
        part->saveLoginInfo();
        QCOMPARE(settingsValue("Login/Row"), QStringLiteral("3"));
        QCOMPARE(settingsValue("Login/Column"), QStringLiteral("7"));
        QCOMPARE(settingsValue("Login/AnySeat"), QStringLiteral("1"));
        const QString stored = settingsValue("Login/Password");
        QVERIFY(!stored.contains(QStringLiteral("Seat-Pw")));
        QCOMPARE(opensslDecrypt(stored, AppSettings::settingsKey()), QStringLiteral("Seat-Pw 9"));

        SeatLoginPart again;
        again.loadLoginInfo();
        QCOMPARE(again.row(), 3);
        QCOMPARE(again.column(), 7);
        QCOMPARE(again.anySeat(), true);
        QCOMPARE(again.password(), QStringLiteral("Seat-Pw 9"));
    }

    void chartBitmapOfFullGrid()
    {
        const QString key = env->storeChart(SeatTestEnv::chart(10, 10, true));
        part->setRow(2);
        part->setColumn(5);
        part->loadSeatFile(key);
        QCOMPARE(part->seatKey(), key);
        QCOMPARE(part->seatCount(), 100);
        QCOMPARE(part->rowCount(), 10);
        QCOMPARE(part->teamName(), QStringLiteral("Class 3"));
        QCOMPARE(part->userName(), QStringLiteral("Teacher Li"));
        QCOMPARE(part->name(), QStringLiteral("S2-5"));
        QCOMPARE(part->chartBitmap().toHex(), QByteArray("fffffffffffffffffffffffff0"));
    }

    void refusedCharts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("blob");
        // rows 2, columns 2, team "T", seats (1,1) "a" and (3,9) "z", user "U"
        const QByteArray outside = QByteArray::fromHex("00000002" "00000002" "000154" "0002"
                                                       "00000001" "00000001" "000161"
                                                       "00000003" "00000009" "00017a" "000155");
        QByteArray wide = outside;
        wide[3] = 11;
        QTest::newRow("seat beyond the grid is dropped") << "outside" << outside;
        QTest::newRow("grid 11 x 2") << "wide" << wide;
        QTest::newRow("key with a path") << "path" << outside;
        QTest::newRow("incomplete download") << "incomplete" << outside;
    }
    void refusedCharts()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, blob);
        QString key = env->storeFile(QStringLiteral("Team"), blob);
        if (kind == "incomplete")
            QFile::remove(env->ftpClient + "/Team/FileMeta/" + key);
        if (kind == "path")
            key = QStringLiteral("../Team/") + key.left(88);
        QSignalSpy seats(part.get(), &SeatLoginPart::seatsChanged);
        part->loadSeatFile(key);
        QCOMPARE(seats.count(), 1);
        QCOMPARE(part->seatKey(), kind == "path" ? QString() : key);
        if (kind == "outside") {
            QCOMPARE(part->seatCount(), 1);
            QCOMPARE(part->chartBitmap().toHex(), QByteArray("80000000000000000000000000"));
            return;
        }
        QCOMPARE(part->seatCount(), 0);
        QCOMPARE(part->chartBitmap(), QByteArray(13, '\0'));
    }

    // Non-square charts: the bitmap steps by the column count, and a seat name is taken up to the
    // last column and the last row and refused one past either.
    void nonSquareChart_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("bitmap");
        QTest::addColumn<int>("seatsAfterNames");
        // Every other seat: (1,1), (1,3), (2,2) on 2x3 (bits 1, 3, 5); (1,1), (2,2), (3,1) on 3x2
        // (bits 1, 4, 5).
        QTest::newRow("2x3") << 2 << 3 << QByteArray("a8000000000000000000000000") << 4;
        QTest::newRow("3x2") << 3 << 2 << QByteArray("98000000000000000000000000") << 5;
    }
    void nonSquareChart()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QByteArray, bitmap);
        QFETCH(int, seatsAfterNames);
        part->setRow(rows);
        part->setColumn(columns);
        part->loadSeatFile(env->storeChart(SeatTestEnv::chart(rows, columns, false)));
        QCOMPARE(part->rowCount(), rows);
        QCOMPARE(part->columnCount(), columns);
        QCOMPARE(part->seatCount(), 3);
        QCOMPARE(part->chartBitmap().toHex(), bitmap);

        QVERIFY(part->onSeatName(SeatPosition(1, quint8(columns)), QStringLiteral("edge"), false));
        QVERIFY(part->onSeatName(SeatPosition(quint8(rows), quint8(columns)), QStringLiteral("Me"), false));
        QCOMPARE(part->name(), QStringLiteral("Me"));
        QVERIFY(!part->onSeatName(SeatPosition(1, quint8(columns + 1)), QStringLiteral("wide"), false));
        QVERIFY(!part->onSeatName(SeatPosition(quint8(rows + 1), 1), QStringLiteral("deep"), false));
        QCOMPARE(part->seatCount(), seatsAfterNames);
    }

    void occupancyOnlyForTheShownMatchingChart()
    {
        const QString key = env->storeChart(SeatTestEnv::chart(3, 3, false));
        part->loadSeatFile(key);
        DnsParsed_VModel host;
        host.setRowCount(3);
        host.setColumnCount(3);
        host.setSeatBitmap(part->chartBitmap());
        host.setOccupiedSeats({SeatPosition(1, 1), SeatPosition(2, 2), SeatPosition(1, 2)});
        part->refreshOccupancy(host);          // chart hidden
        QVERIFY(!seatAt(0)->online());
        part->setShowSeat(true);
        host.setRowCount(4);
        part->refreshOccupancy(host);          // other grid
        QVERIFY(!seatAt(0)->online());
        host.setRowCount(3);
        part->refreshOccupancy(host);
        QVERIFY(seatAt(0)->online());          // (1,1)
        QVERIFY(!seatAt(1)->online());         // (1,3)
        QVERIFY(seatAt(2)->online());          // (2,2)
        host.setOccupiedSeats({SeatPosition(1, 3)});
        part->refreshOccupancy(host);
        QVERIFY(!seatAt(0)->online());
        QVERIFY(seatAt(1)->online());
        QByteArray other = part->chartBitmap();
        other[0] = char(other[0] ^ 0x01);
        host.setSeatBitmap(other);
        host.setOccupiedSeats({});
        part->refreshOccupancy(host);          // other chart: untouched
        QVERIFY(seatAt(1)->online());
    }

    void seatNames()
    {
        const QString key = env->storeChart(SeatTestEnv::chart(3, 3, false));
        part->setRow(2);
        part->setColumn(1);
        part->loadSeatFile(key);
        const int before = part->seatCount();
        QVERIFY(!part->onSeatName(SeatPosition(255, 255), QStringLiteral("Class 4"), false));
        QCOMPARE(part->teamName(), QStringLiteral("Class 4"));
        QVERIFY(!part->onSeatName(SeatPosition(0, 0), QStringLiteral("Teacher Wu"), false));
        QCOMPARE(part->userName(), QStringLiteral("Teacher Wu"));
        QVERIFY(part->onSeatName(SeatPosition(2, 1), QStringLiteral("Mei"), false));
        QCOMPARE(part->seatCount(), before + 1);
        CoopSeat_VModel *added = seatAt(before);
        QCOMPARE(added->name(), QStringLiteral("Mei"));
        QVERIFY(!added->online());
        QCOMPARE(part->name(), QStringLiteral("Mei"));
        QVERIFY(!part->onSeatName(SeatPosition(4, 1), QStringLiteral("nowhere"), false));
        QCOMPARE(part->seatCount(), before + 1);
        QCOMPARE(part->seatKey(), key);
    }

    void rebuiltChartKeyAndFile()
    {
        part->setGrid(2, 2);
        part->onSeatName(SeatPosition(1, 1), QStringLiteral("A"), false);
        part->onSeatName(SeatPosition(2, 2), QStringLiteral("B"), true);
        const QString key = part->seatKey();
        QVERIFY(ContentKey::isValid(key));
        const QString path = env->ftpClient + "/Team/" + key;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QCOMPARE(ContentKey::of(bytes), key);
        SeatComData chart;
        QVERIFY(chart.fromByteArray(bytes));
        QCOMPARE(chart.seats.size(), 2);
        // Rebuilding the same chart gives the same key and leaves the complete file alone.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("x");
        file.close();
        part->onSeatName(SeatPosition(2, 2), QStringLiteral("B"), true);
        QCOMPARE(part->seatKey(), key);
        QCOMPARE(QFileInfo(path).size(), qint64(bytes.size() + 1));
        QCOMPARE(env->database.column("History", "content", "type=4 and isDeleted=0"), QVariantList({key}));
    }

    void rememberedChartsKeepTen()
    {
        QStringList keys;
        for (int i = 0; i < 11; ++i) {
            SeatComData chart = SeatTestEnv::chart(2, 2, true);
            chart.teamName.setText(QStringLiteral("T%1").arg(i));
            keys << env->storeChart(chart);
            part->loadSeatFile(keys.last());
            part->saveSeatKey();
        }
        // The evicted row is soft-deleted, and the store reuses it for the new key.
        QCOMPARE(env->database.count("History", "type=4"), 10);
        QCOMPARE(env->database.count("History", "type=4 and isDeleted=0"), 10);
        QCOMPARE(env->database.count("History", "content='" + keys.first() + "'"), 0);
        QVERIFY(!QFile::exists(env->ftpClient + "/Team/" + keys.first()));
        QVERIFY(!QFile::exists(env->ftpClient + "/Team/FileMeta/" + keys.first()));
        QVERIFY(QFile::exists(env->ftpClient + "/Team/" + keys.at(1)));
        part->loadSeatFile(keys.at(3));
        part->saveSeatKey();
        QCOMPARE(env->database.count("History", "type=4"), 10);
        const QVariantList numbers = env->database.column("History", "number", "type=4 and content='" + keys.at(3) + "'");
        QCOMPARE(numbers, QVariantList({12}));
        QCOMPARE(settingsValue("Login/SeatKey"), keys.at(3));
    }

    void announcementKeys()
    {
        Page page;
        part->setLoginPage(&page);
        const QString first = env->storeFile("Announcement", R"({"title":"a","content":"b"})");
        part->setAnnouncementKey(first);
        QCOMPARE(part->announcementKey(), first);
        QVERIFY(part->announcementLatest());
        QCOMPARE(page.calls, 1);
        QCOMPARE(settingsValue("Announcement/AnnouncementLatest"), QStringLiteral("1"));
        part->setAnnouncementKey(first);
        QVERIFY(!part->announcementLatest());
        QVERIFY(QFile::exists(env->ftpClient + "/Announcement/" + first));

        part->setAnnouncementKey(QStringLiteral("../x"));
        QCOMPARE(part->announcementKey(), first);
        QCOMPARE(page.calls, 2);
        QVERIFY(!QFile::exists(env->ftpClient + "/x"));

        part->makeAnnouncementRead();
        QCOMPARE(settingsValue("Announcement/AnnouncementLatest"), QStringLiteral("0"));
        part->setAnnouncementKey(QString());
        QCOMPARE(part->announcementKey(), QString());
        QVERIFY(!QFile::exists(env->ftpClient + "/Announcement/" + first));   // no history names it
    }

    void announcementWaitsForFileHost()
    {
        const QString key = QString(96, QLatin1Char('c'));
        part->setAnnouncementKey(key);
        QVERIFY(!part->isDownloading());
        QCOMPARE(part->waitingAnnouncementKey(), key);
        part->setFileHost(QStringLiteral("10.0.0.1"), 2100);
        QVERIFY(part->isDownloading());
        // The download does not succeed: the key waits for the retry.
        QTRY_VERIFY(part->isRetryPending());
        QVERIFY(!part->isDownloading());
        QCOMPARE(part->announcementKey(), QString());
        part->clearFileHost();
        QVERIFY(!part->isRetryPending());
        QCOMPARE(part->waitingAnnouncementKey(), QString());
    }

    void storedKeysMustBeContentKeys()
    {
        {
            QSettings settings(env->settingsFile(), QSettings::IniFormat);
            settings.setValue("Login/SeatKey", "../../config.ini");
            settings.setValue("Announcement/AnnouncementKey", QString(96, QLatin1Char('A')));
            settings.setValue("Announcement/AnnouncementLatest", "1");
        }
        part->loadSeatKey();
        part->loadAnnouncementInfo();
        QCOMPARE(part->seatKey(), QString());
        QCOMPARE(part->announcementKey(), QString());
        QVERIFY(part->announcementLatest());
    }

    void clearLoginInfoResets()
    {
        const QString key = env->storeChart(SeatTestEnv::chart(2, 2, true));
        part->setRow(2);
        part->setColumn(2);
        part->setPassword(QStringLiteral("x"));
        part->loadSeatFile(key);
        QSignalSpy rowSpy(part.get(), &SeatLoginPart::rowChanged);
        QSignalSpy anySpy(part.get(), &SeatLoginPart::anySeatChanged);
        part->clearLoginInfo();
        QCOMPARE(rowSpy.count(), 1);
        QCOMPARE(anySpy.count(), 0);
        QCOMPARE(part->seatCount(), 0);
        QCOMPARE(part->seatKey(), QString());
        QCOMPARE(settingsValue("Login/SeatKey"), QString());
        QCOMPARE(settingsValue("Login/Row"), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_SeatLoginPart)
#include "tst_SeatLoginPart.moc"
