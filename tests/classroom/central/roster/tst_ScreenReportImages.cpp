#include "BoundedLogLines.h"
#include "ClaimedJpeg.h"
#include "HoldGate.h"
#include "LogCapture.h"
#include "QuickItems.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/ScreenReportImages.h"
#include "classroom/central/roster/ScreenReportPicture.h"
#include "classroom/central/roster/ScreenReportQueue.h"
#include "core/ThemeSingletons.h"
#include "net/base/BoundedLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <mutex>

// A seat's screen report as the tile gets it: the layout walked first, a picture larger than any
// screen or in any form but a seat's (one baseline scan, a few segments before it) refused
// undecoded, an accepted one decoded at the tile's size within the loader's budget, only from the
// reports' folder, and the seats' reports decoded in turn.
namespace {

QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a tile asking for `id` is given: the picture's size, QSize() when it is shown nothing, and
// QSize(0, 0) when no answer came.
QSize answerTo(ScreenReportImages &images, const QString &id, const QSize &tile = QSize(150, 104))
{
    const std::unique_ptr<QQuickImageResponse> response(images.requestImageResponse(id, tile));
    QImage image;
    const bool answered = QTest::qWaitFor(
        [&] {
            if (!response->errorString().isEmpty())
                return true;
            const std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            image = texture ? texture->image() : QImage();
            return !image.isNull();
        },
        10000);
    return !answered ? QSize(0, 0) : image.isNull() ? QSize() : image.size();
}

// A seat's report in a reports folder made for it; empty when it could not be written.
QString writtenReport(const QString &screen, const QByteArray &bytes)
{
    QDir().mkpath(screen);
    const QString path = screen + QStringLiteral("/p_1_1_1.jpg");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

QString reportId(const QString &path)
{
    return ScreenReportImages::imageId(1, 1, path);
}

// The tiles' asks as the engine's loader thread makes them, noted by the report's name.
class NotingImages : public ScreenReportImages
{
public:
    using ScreenReportImages::ScreenReportImages;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &size) override
    {
        // Noted once the request is queued: the engine asks from its own thread, and a test that
        // goes on when a report was asked for counts on it waiting in turn already.
        QQuickImageResponse *response = ScreenReportImages::requestImageResponse(id, size);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked << QFileInfo(QUrl::fromPercentEncoding(id.toUtf8())).completeBaseName();
        return response;
    }
    bool asked(const QString &name) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked.contains(name);
    }

private:
    mutable std::mutex m_mutex; // guards m_asked
    QStringList m_asked;
};

} // namespace

class tst_ScreenReportImages : public QObject
{
    Q_OBJECT

private slots:
    void decodesAtTheTileSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("bound");
        QTest::addColumn<QSize>("shown"); // invalid: refused
        QTest::newRow("tile smaller than the picture") << ClaimedJpeg::picture(320, 180) << QSize(150, 104)
                                                       << QSize(150, 84);
        QTest::newRow("tile larger than the picture") << ClaimedJpeg::picture(32, 24) << QSize(150, 104)
                                                      << QSize(32, 24);
        QTest::newRow("no size asked: a small tile") << ClaimedJpeg::picture(1920, 1080) << QSize() << QSize(320, 180);
        QTest::newRow("largest screen side") << ClaimedJpeg::claiming(8192, 4096) << QSize(150, 104) << QSize(150, 75);
        QTest::newRow("16000 x 16000") << ClaimedJpeg::claiming(16000, 16000) << QSize(150, 104) << QSize();
        QTest::newRow("46000 x 46000") << ClaimedJpeg::claiming(46000, 46000) << QSize(150, 104) << QSize();
        QTest::newRow("one side too long") << ClaimedJpeg::claiming(8193, 100) << QSize(150, 104) << QSize();
        QTest::newRow("height too long") << ClaimedJpeg::claiming(100, 8193) << QSize(150, 104) << QSize();
        QTest::newRow("no picture") << QByteArray("\xFF\xD8 not a picture") << QSize(150, 104) << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize(150, 104) << QSize();

        // Only the form a seat writes: one baseline scan of every component, to its end.
        const QByteArray seat = ClaimedJpeg::picture(64, 48);
        QTest::newRow("grey picture") << ClaimedJpeg::picture(64, 48, false, false, QImage::Format_Grayscale8)
                                      << QSize(150, 104) << QSize(64, 48);
        QTest::newRow("bytes after the end") << seat + QByteArray(1000, '\xFF') << QSize(150, 104) << QSize(64, 48);
        QTest::newRow("progressive") << ClaimedJpeg::picture(64, 48, true) << QSize(150, 104) << QSize();
        QTest::newRow("progressive header claims 8192 x 8192")
            << ClaimedJpeg::claiming(8192, 8192, ClaimedJpeg::picture(64, 48, true), char(0xC2)) << QSize(150, 104)
            << QSize();
        QTest::newRow("scan bomb: 2000 scans") << ClaimedJpeg::scanBomb(256, 256, 2000) << QSize(150, 104) << QSize();
        QTest::newRow("baseline scan given twice") << ClaimedJpeg::twoScans(seat) << QSize(150, 104) << QSize();
        QTest::newRow("cut in its scan") << seat.left(seat.size() - 10) << QSize(150, 104) << QSize();
        QTest::newRow("cut in its header") << seat.left(seat.indexOf("\xFF\xDA") - 3) << QSize(150, 104) << QSize();
        QTest::newRow("end of image missing") << seat.left(seat.size() - 2) << QSize(150, 104) << QSize();
        QTest::newRow("PNG") << pngOf(QSize(64, 48)) << QSize(150, 104) << QSize();
        // A few application segments and comments, and tables one a segment at most: what a seat or
        // a camera writes. The reader's time grows with the square of the count of comments.
        const QByteArray empty = ClaimedJpeg::segment(char(0xFE));
        QTest::newRow("comment bomb: 40000 empty comments") << ClaimedJpeg::withSegments(seat, empty, 40000)
                                                            << QSize(150, 104) << QSize();
        QTest::newRow("JFIF and 7 comments") << ClaimedJpeg::withSegments(seat, empty, 7) << QSize(150, 104)
                                             << QSize(64, 48);
        QTest::newRow("JFIF and 8 comments") << ClaimedJpeg::withSegments(seat, empty, 8) << QSize(150, 104) << QSize();
        QTest::newRow("JFIF, Exif and 7 comments")
            << ClaimedJpeg::withSegments(ClaimedJpeg::withSegments(seat, ClaimedJpeg::segment(char(0xE1), "Exif"), 1),
                                         empty, 7)
            << QSize(150, 104) << QSize();
        const QByteArray table = ClaimedJpeg::segmentOf(seat, char(0xDB));
        QTest::newRow("6 tables and 10 more") << ClaimedJpeg::withSegments(seat, table, 10) << QSize(150, 104)
                                              << QSize(64, 48);
        QTest::newRow("6 tables and 11 more") << ClaimedJpeg::withSegments(seat, table, 11) << QSize(150, 104)
                                              << QSize();
        QTest::newRow("table bomb: 40000 tables") << ClaimedJpeg::withSegments(seat, table, 40000) << QSize(150, 104)
                                                  << QSize();
        QTest::newRow("garbage after the start") << QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x01\x02", 8)
                                                     + QByteArray(5000, '\x5A')
                                                 << QSize(150, 104) << QSize();
    }
    void decodesAtTheTileSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, bound);
        QFETCH(QSize, shown);
        QCOMPARE(ScreenReportPicture::headerSize(bytes).isValid(), shown.isValid());
        QString why;
        const QImage image = ScreenReportPicture::decode(bytes, bound, &why);
        QCOMPARE(image.isNull(), !shown.isValid());
        if (shown.isValid())
            QCOMPARE(image.size(), shown);
        QCOMPARE(why.isEmpty(), shown.isValid());
    }

    // The decoder is asked whether to go on as it reads; told to stop, it gives the picture up,
    // never the part decoded (the loader's budget, the program's quit and a tile that no longer wants
    // the picture end a decode this way).
    void decodeGivesUpWhenTold_data()
    {
        QTest::addColumn<double>("through"); // the share of the whole decode's reads before the stop
        QTest::newRow("in its header") << 0.0;
        QTest::newRow("half way through its scan") << 0.5;
    }
    void decodeGivesUpWhenTold()
    {
        QFETCH(double, through);
        const QByteArray bytes = ClaimedJpeg::picture(1920, 1080, false, true);
        QVERIFY(bytes.size() > 64 * 1024);
        int asked = 0;
        QString why;
        QCOMPARE(ScreenReportPicture::decode(bytes, QSize(150, 104), &why, [&asked] { return ++asked > 0; }).size(),
                 QSize(150, 84));
        QVERIFY(why.isEmpty());
        const int whole = asked;
        // The header is in the first of the reads, a few tens of them hold the scan.
        QVERIFY2(whole > 8, qPrintable(QString::number(whole)));
        const int stop = qBound(2, int(whole * through), whole);
        asked = 0;
        QVERIFY(ScreenReportPicture::decode(bytes, QSize(150, 104), &why, [&asked, stop] { return ++asked < stop; })
                    .isNull());
        QVERIFY(!why.isEmpty());
        // Not asked again once told.
        QCOMPARE(asked, stop);
    }

    void servesOnlyTheReportsFolder()
    {
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("FtpServer/Screen"));
        QDir().mkpath(screen);
        const QByteArray jpeg = ClaimedJpeg::picture(320, 180);
        const QString sibling = root.filePath(QStringLiteral("FtpServer/Screen2"));
        QDir().mkpath(sibling);
        for (const QString &path : {screen + QStringLiteral("/p_1_1_1.jpg"), root.filePath(QStringLiteral("other.jpg")),
                                    screen + QStringLiteral("/huge.jpg"), sibling + QStringLiteral("/p_1_1_1.jpg")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path.endsWith(QLatin1String("huge.jpg")) ? ClaimedJpeg::claiming(16000, 16000) : jpeg);
        }
        // A report is read whole or not at all: the largest one, and one byte more.
        for (const qint64 size : {ScreenReportPicture::MaxBytes, ScreenReportPicture::MaxBytes + 1}) {
            QFile file(screen + QStringLiteral("/padded_%1.jpg").arg(size));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(jpeg + QByteArray(int(size - jpeg.size()), '\0')), size);
        }
        ScreenReportImages images(screen);
        const auto request = [&images](const QString &path) { return answerTo(images, reportId(path)); };
        QCOMPARE(request(screen + QStringLiteral("/p_1_1_1.jpg")), QSize(150, 84));
        QCOMPARE(request(screen + QStringLiteral("/../../other.jpg")), QSize());
        QCOMPARE(request(root.filePath(QStringLiteral("other.jpg"))), QSize());
        QCOMPARE(request(screen + QStringLiteral("/huge.jpg")), QSize());
        QCOMPARE(request(sibling + QStringLiteral("/p_1_1_1.jpg")), QSize());
        QCOMPARE(request(screen + QStringLiteral("/padded_%1.jpg").arg(ScreenReportPicture::MaxBytes)), QSize(150, 84));
        QCOMPARE(request(screen + QStringLiteral("/padded_%1.jpg").arg(ScreenReportPicture::MaxBytes + 1)), QSize());
        // The seat's place comes first: an id without it is not a tile's.
        QCOMPARE(answerTo(images, QString::fromUtf8(QUrl::toPercentEncoding(screen + QStringLiteral("/p_1_1_1.jpg")))),
                 QSize());
        QCOMPARE(images.imageType(), QQuickImageProvider::ImageResponse);
    }

    // A seat that sends reports the loader refuses, several a second, writes a line for its first
    // refusal and then a count; another seat's first refusal is a line of its own. The count is
    // written once a period has passed when the loader's thread wakes (here for the other seat's
    // report), and once the loader ends at the latest.
    void refusedReportsAreALineASeatThenACount_data()
    {
        QTest::addColumn<qint64>("later");            // the clock at the other seat's report
        QTest::addColumn<QStringList>("whileRunning"); // the counts written before the loader ends
        QTest::newRow("within a period: counted as the loader ends")
            << qint64(BoundedLog::SummaryEveryMs - 1) << QStringList();
        QTest::newRow("a period later: counted as the loader's thread wakes")
            << qint64(BoundedLog::SummaryEveryMs)
            << QStringList{QStringLiteral("screen report not shown from 1_1: 29 more in 5000 ms")};
    }
    void refusedReportsAreALineASeatThenACount()
    {
        QFETCH(qint64, later);
        QFETCH(QStringList, whileRunning);
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("Screen"));
        const QString path = writtenReport(screen, ClaimedJpeg::claiming(16000, 16000));
        QVERIFY(!path.isEmpty());

        LogCapture log;
        const QString kind = QStringLiteral("screen report not shown");
        const auto counts = [&log, &kind] {
            return log.linesStartingWith(kind).filter(QStringLiteral(" more in "));
        };
        std::atomic<qint64> now{0};
        {
            ScreenReportImages images(screen, ScreenReportImages::DecodeBudgetMs, {}, [&now] { return now.load(); });
            for (int i = 0; i < 30; ++i)
                QCOMPARE(answerTo(images, reportId(path)), QSize());
            now = later;
            QCOMPARE(answerTo(images, ScreenReportImages::imageId(1, 2, path)), QSize());
            if (whileRunning.isEmpty())
                QCOMPARE(counts(), whileRunning);
            else
                QTRY_COMPARE(counts(), whileRunning);
        }
        // Written in full once a seat; every refusal counted once the loader ended.
        QStringList full;
        QMap<QString, int> refusals;
        for (const QString &line : log.linesStartingWith(kind)) {
            const QString seat = line.section(QStringLiteral(" from "), -1).section(QLatin1Char(':'), 0, 0);
            refusals[seat] += boundedLogOccurrences(line, kind);
            if (!line.contains(QLatin1String(" more in ")))
                full << line;
        }
        QCOMPARE(full.size(), 2);
        QVERIFY2(full[0].startsWith(kind + QLatin1Char(' ') + path) && full[0].endsWith(QLatin1String(" from 1_1")),
                 qPrintable(full[0]));
        QVERIFY2(full[1].endsWith(QLatin1String(" from 1_2")), qPrintable(full[1]));
        QCOMPARE(refusals, (QMap<QString, int>{{QStringLiteral("1_1"), 30}, {QStringLiteral("1_2"), 1}}));
    }

    // A decode beyond the loader's budget, or one still running when the program quits, is given
    // up: the one loader thread serves every tile, and the engine waits for it at the end.
    void loaderGivesUpOnBudgetAndQuit()
    {
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("Screen"));
        const QString path = writtenReport(screen, ClaimedJpeg::picture(320, 180));
        QVERIFY(!path.isEmpty());

        ScreenReportImages spent(screen, 0);
        QCOMPARE(answerTo(spent, reportId(path)), QSize());

        ScreenReportImages images(screen);
        QCOMPARE(answerTo(images, reportId(path)), QSize(150, 84));

        // A decode under way when the program quits, and a seat's report waiting behind it.
        HoldGate gate;
        std::atomic<int> decodes{0};
        ScreenReportImages held(screen, ScreenReportImages::DecodeBudgetMs,
                                [&](const QString &, const QSize &, QString *,
                                    const ScreenReportPicture::KeepGoing &keepGoing) {
                                    ++decodes;
                                    gate.hold();
                                    return keepGoing() ? QImage(8, 8, QImage::Format_RGB32) : QImage();
                                });
        const std::unique_ptr<QQuickImageResponse> under(held.requestImageResponse(reportId(path), QSize(150, 104)));
        QVERIFY(gate.waitEntered());
        const std::unique_ptr<QQuickImageResponse> behind(
            held.requestImageResponse(ScreenReportImages::imageId(1, 2, path), QSize(150, 104)));

        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        gate.release();
        QTRY_VERIFY(!under->errorString().isEmpty());
        QTRY_VERIFY(!behind->errorString().isEmpty());
        QCOMPARE(decodes.load(), 1);
        QCOMPARE(answerTo(images, reportId(path)), QSize());
    }

    // The asks waiting for the decoder: one a seat, the newest, and the seats in turn, the one
    // served longest ago first. Steps: "A1" seat A's report 1 asked for, "-A1" withdrawn, "take"
    // the decoder takes the next.
    void takesSeatsInTurn_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("a seat's newer report replaces its waiting one") << "A1 A2 A3 take take" << "A3" << "A1 A2";
        QTest::newRow("seats in the order they came") << "A1 B1 C1 take take take" << "A1 B1 C1" << "";
        QTest::newRow("a seat just served waits behind the others") << "A1 take A2 B1 take take" << "A1 B1 A2" << "";
        QTest::newRow("the seat served longest ago first") << "A1 B1 take take B2 A2 take take" << "A1 B1 A2 B2" << "";
        QTest::newRow("a seat sending without pause: one turn a round")
            << "A1 B1 C1 take A2 take A3 take A4 take take" << "A1 B1 C1 A4" << "A2 A3";
        QTest::newRow("a withdrawn report is not decoded") << "A1 B1 -A1 take take" << "B1" << "";
    }
    void takesSeatsInTurn()
    {
        QFETCH(QString, steps);
        QFETCH(QString, decoded);
        QFETCH(QString, replaced);
        ScreenReportQueue queue;
        QHash<QString, ScreenReportQueue::Request> asked;
        QStringList taken;
        QStringList gone;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("take")) {
                if (const ScreenReportQueue::Request next = queue.take())
                    taken << next->path;
            } else if (step.startsWith(QLatin1Char('-'))) {
                QVERIFY(queue.remove(asked.value(step.mid(1))));
            } else {
                const auto request = std::make_shared<ScreenReportRequest>(step.left(1), step, QSize(150, 104));
                asked.insert(step, request);
                if (const ScreenReportQueue::Request old = queue.put(request))
                    gone << old->path;
            }
        }
        QCOMPARE(taken.join(QLatin1Char(' ')), decoded);
        QCOMPARE(gone.join(QLatin1Char(' ')), replaced);
        QCOMPARE(queue.size(), 0);
    }

    // Two seat tiles on the seat map, one of whose seats sends report after report: while its first
    // is decoded it sends three more, and the other seat one. The first decode stops, the other
    // seat's picture is decoded next, before the newest of the first seat's, and the reports in
    // between never are.
    void tilesShowTheSeatsReportsInTurn()
    {
        ThemeSingletons::registerTypes();
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("Screen"));
        HoldGate gate;
        std::mutex mutex; // guards decoded and givenUp
        QStringList decoded;
        QStringList givenUp;
        auto decode = [&](const QString &path, const QSize &bound, QString *why,
                          const ScreenReportPicture::KeepGoing &keepGoing) {
            int count = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                decoded << QFileInfo(path).completeBaseName();
                count = decoded.size();
            }
            if (count == 1)
                gate.hold();
            if (!keepGoing()) {
                std::lock_guard<std::mutex> lock(mutex);
                givenUp << QFileInfo(path).completeBaseName();
                *why = QStringLiteral("given up");
                return QImage();
            }
            QImage image(bound.boundedTo(QSize(64, 48)), QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            return image;
        };
        auto *images = new NotingImages(screen, ScreenReportImages::DecodeBudgetMs, decode);

        // In no window: what is checked is what the engine's loader asks for and gives the tiles (a
        // drawn picture stays referenced inside the software renderer after its window is gone).
        QQmlEngine engine;
        engine.addImageProvider(QStringLiteral("seatscreen"), images);
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\n"
                          "import \"qrc:/CentralControl/Section\"\n"
                          "Row {\n"
                          "    id: row\n"
                          "    property var busy: null\n"
                          "    property var quiet: null\n"
                          "    spacing: 10\n"
                          "    SeatTile { objectName: \"busyTile\"; seat: row.busy }\n"
                          "    SeatTile { objectName: \"quietTile\"; seat: row.quiet }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/tst_ScreenReportImages.qml")));
        std::unique_ptr<QQuickItem> map(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(map, qPrintable(component.errorString()));
        CentralSeat_VModel busy;
        busy.setRow(1);
        busy.setColumn(1);
        CentralSeat_VModel quiet;
        quiet.setRow(1);
        quiet.setColumn(2);
        map->setProperty("busy", QVariant::fromValue<QObject *>(&busy));
        map->setProperty("quiet", QVariant::fromValue<QObject *>(&quiet));
        const auto report = [&screen](CentralSeat_VModel &seat, const char *name) {
            seat.setScreenReported(true);
            seat.setScreenUrl(screen + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".jpg"));
        };
        QQuickItem *busyPicture = findItem(findItem(map.get(), QStringLiteral("busyTile")), QStringLiteral("seatScreen"));
        QQuickItem *quietPicture = findItem(findItem(map.get(), QStringLiteral("quietTile")), QStringLiteral("seatScreen"));
        QVERIFY(busyPicture && quietPicture);

        report(busy, "busy1");
        QVERIFY(gate.waitEntered());
        for (const char *name : {"busy2", "busy3", "busy4"})
            report(busy, name);
        // The other seat's report comes last.
        QTRY_VERIFY(images->asked(QStringLiteral("busy4")));
        report(quiet, "quiet1");
        QTRY_VERIFY(images->asked(QStringLiteral("quiet1")));
        gate.release();

        // Image.Ready
        QTRY_COMPARE(quietPicture->property("status").toInt(), 1);
        QTRY_COMPARE(busyPicture->property("status").toInt(), 1);
        QVERIFY(quietPicture->property("source").toUrl().toString().endsWith(QLatin1String("quiet1.jpg")));
        QVERIFY(busyPicture->property("source").toUrl().toString().endsWith(QLatin1String("busy4.jpg")));
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(decoded, QStringList({"busy1", "quiet1", "busy4"}));
        // The first one's decode ended once its tile asked for the next.
        QCOMPARE(givenUp, QStringList({"busy1"}));
    }
};

QTEST_MAIN(tst_ScreenReportImages)
#include "tst_ScreenReportImages.moc"
