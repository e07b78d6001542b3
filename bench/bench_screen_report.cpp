// bench-libs: classroom_central
// Seats' screen reports made to tie up the central's tile loader, on the seat map's own tiles
// (SeatTile.qml, the program's image provider).
//
// First, one report at a time: a progressive picture of SIDE x SIDE with SCANS more scans of a few
// bytes each (every one of which a decoder walks over every block), baseline reports with tens of
// thousands of empty comments (the JPEG reader's time grows with the square of their count), beside
// a seat's own report. Each goes straight to a tile (the central's check on arrival left out) twice:
// through the loader as it was before any check (the frame header's size checked, then the whole
// decode; the baseline) and through the program's.
// Per case: the loader's time on the report, how long another seat's tile that asks next waits, and
// how long the engine's end (the program's quit) waits for it.
//
// Then a hostile seat beside a legitimate one for SECONDS: the hostile seat reports every 220 ms
// (about 4.5 a second), the legitimate one a seat's real report every 750 ms; every report passes
// the central's check as it arrives (the header walk, the previous report's file deleted) before
// its tile gets it. Per hostile report: how many of the legitimate seat's pictures its tile showed
// within 500 ms of their arrival and at all, and the slowest (one never shown counts until the
// next came).
//   bench_screen_report [SIDE] [SCANS] [SECONDS]
#include "ClaimedJpeg.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/ScreenReportImages.h"
#include "classroom/central/roster/ScreenReportPicture.h"
#include "core/ThemeSingletons.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>

#include <QImageWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The loader as it was: the picture's size read from its frame header, bounded, then decoded.
class HeaderOnlyImages : public QQuickImageProvider
{
public:
    HeaderOnlyImages() : QQuickImageProvider(Image, ForceAsynchronousImageLoading) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requested) override
    {
        // The tile's path, after the seat's place where the tile gives one.
        const bool placed = !id.startsWith(QLatin1Char('/')) && !id.startsWith(QLatin1Char('%'));
        QFile file(QUrl::fromPercentEncoding((placed ? id.section(QLatin1Char('/'), 1) : id).toUtf8()));
        if (!file.open(QIODevice::ReadOnly) || file.size() > ScreenReportPicture::MaxBytes)
            return QImage();
        QBuffer buffer;
        buffer.setData(file.readAll());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        const QSize whole = reader.size();
        if (!whole.isValid() || whole.width() > ScreenReportPicture::MaxSide
            || whole.height() > ScreenReportPicture::MaxSide)
            return QImage();
        reader.setScaledSize(whole.scaled(requested.boundedTo(whole), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        const QImage image = reader.read();
        if (size)
            *size = image.size();
        return image;
    }
};

QString write(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

void settle(int ms, const std::function<void()> &watch = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (watch)
            watch();
    }
}

// The costliest report in a seat's form: noise at quality 100, as large as a report may be.
QByteArray costliestReport()
{
    QByteArray bytes;
    for (int side = 1800; side > 256; side -= 100) {
        QImage image(side, side, QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        writer.write(image);
        if (bytes.size() <= ScreenReportPicture::MaxBytes)
            break;
    }
    return bytes;
}

// Two seat tiles of the seat map, seats 1-1 and 1-2, on an engine with the loader asked for.
class SeatMap
{
public:
    SeatMap(bool asItWas, const QString &dir) : m_engine(std::make_unique<QQmlEngine>())
    {
        if (asItWas)
            m_engine->addImageProvider(QStringLiteral("seatscreen"), new HeaderOnlyImages);
        else
            m_engine->addImageProvider(QStringLiteral("seatscreen"), new ScreenReportImages(dir));
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick 2.15\n"
                          "import \"qrc:/CentralControl/Section\"\n"
                          "Row {\n"
                          "    id: row\n"
                          "    property var first: null\n"
                          "    property var second: null\n"
                          "    SeatTile { objectName: \"first\"; seat: row.first }\n"
                          "    SeatTile { objectName: \"second\"; seat: row.second }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/bench_screen_report.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return;
        }
        for (int i = 0; i < 2; ++i) {
            m_seats[i].setRow(1);
            m_seats[i].setColumn(i + 1);
        }
        m_root->setProperty("first", QVariant::fromValue<QObject *>(&m_seats[0]));
        m_root->setProperty("second", QVariant::fromValue<QObject *>(&m_seats[1]));
        for (QQuickItem *tile : m_root->childItems())
            for (QQuickItem *item : tile->childItems())
                if (item->objectName() == QLatin1String("seatScreen"))
                    m_pictures[tile->objectName() == QLatin1String("first") ? 0 : 1] = item;
    }
    ~SeatMap()
    {
        m_root.reset();
        m_engine.reset();
    }
    bool ready() const { return m_root && m_pictures[0] && m_pictures[1]; }

    // The tile gets the report as the central's dispatch gives it: the layout checked first (a
    // refused report is deleted), the previous report's file deleted. Unchecked, straight to the
    // tile: what the loader itself does with it.
    void report(int seat, const QString &path, bool checked = true)
    {
        CentralSeat_VModel &tile = m_seats[seat];
        if (checked && !ScreenReportPicture::headerSize(path).isValid()) {
            ++m_refused;
            QFile::remove(path);
            return;
        }
        const QString old = tile.screenUrl();
        if (!old.isEmpty()) {
            tile.setScreenUrl(QString());
            QFile::remove(old);
        }
        tile.setScreenReported(true);
        tile.setScreenUrl(path);
    }
    // Image.Null 0, Ready 1, Loading 2, Error 3.
    int status(int seat) const { return m_pictures[seat]->property("status").toInt(); }
    bool loading(int seat) const { return status(seat) == 2; }
    bool shows(int seat, const QString &path) const
    {
        return status(seat) == 1
               && m_pictures[seat]->property("source").toUrl().toString().endsWith(
                   QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(path).fileName())));
    }
    int refused() const { return m_refused; }
    // The engine's end (the program's quit comes first), timed.
    double quit()
    {
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
        m_root.reset();
        m_engine.reset();
        return clock.nsecsElapsed() / 1e6;
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickItem> m_root;
    CentralSeat_VModel m_seats[2];
    QQuickItem *m_pictures[2] = {nullptr, nullptr};
    int m_refused = 0;
};

struct Figures
{
    double loaderMs = 0; // the report's own load
    double behindMs = 0; // another seat's tile asking next
    double quitMs = 0;   // the engine's end with the report's decode under way
    bool shown = false;
};

Figures measure(bool asItWas, const QString &dir, const QByteArray &report, const QByteArray &normal, int run)
{
    Figures f;
    {
        SeatMap map(asItWas, dir);
        if (!map.ready())
            return f;
        const QString a = write(dir, QStringLiteral("report_%1.jpg").arg(run), report);
        const QString b = write(dir, QStringLiteral("normal_%1.jpg").arg(run), normal);
        QElapsedTimer clock;
        clock.start();
        map.report(0, a, false);
        const bool given = map.loading(0);
        // The next tile asks once the loader is on the report.
        settle(20, [&] {
            if (!map.loading(0) && f.loaderMs == 0)
                f.loaderMs = clock.nsecsElapsed() / 1e6;
        });
        QElapsedTimer behind;
        behind.start();
        map.report(1, b, false);
        while (map.loading(0) || map.loading(1)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!map.loading(0) && f.loaderMs == 0)
                f.loaderMs = clock.nsecsElapsed() / 1e6;
            if (!map.loading(1) && f.behindMs == 0)
                f.behindMs = behind.nsecsElapsed() / 1e6;
        }
        if (f.loaderMs == 0)
            f.loaderMs = given ? clock.nsecsElapsed() / 1e6 : 0;
        if (f.behindMs == 0)
            f.behindMs = behind.nsecsElapsed() / 1e6;
        f.shown = map.shows(0, a);
    }
    {
        SeatMap map(asItWas, dir);
        if (!map.ready())
            return f;
        map.report(0, write(dir, QStringLiteral("quit_%1.jpg").arg(run), report), false);
        settle(20);
        f.quitMs = map.quit();
    }
    return f;
}

void row(const char *name, const QByteArray &bytes, const Figures &was, const Figures &is)
{
    std::printf("%-34s %8.1f kB | %10.1f %10.1f %8.1f %-5s | %10.1f %10.1f %8.1f %-5s | %8.1fx\n", name,
                bytes.size() / 1024.0, was.loaderMs, was.behindMs, was.quitMs, was.shown ? "shown" : "no",
                is.loaderMs, is.behindMs, is.quitMs, is.shown ? "shown" : "no",
                is.behindMs > 0 ? was.behindMs / is.behindMs : 0.0);
}

struct Rivalry
{
    int reports = 0;     // the legitimate seat's
    int inTime = 0;      // shown on its tile within 500 ms
    int shown = 0;       // shown at all before the next one came
    double slowestMs = 0;
    int hostileSent = 0;
    int hostileRefused = 0;
};

// The legitimate seat (1-2) reports every 750 ms while the hostile one (1-1), when given bytes,
// reports every 220 ms, for `seconds`.
Rivalry rival(const QString &dir, const QByteArray &hostile, const QByteArray &normal, int seconds, int run)
{
    Rivalry r;
    SeatMap map(false, dir);
    if (!map.ready())
        return r;
    constexpr int InTimeMs = 500;
    constexpr int HostileEveryMs = 220;
    constexpr int LegitimateEveryMs = 750;
    QElapsedTimer clock;
    clock.start();
    qint64 nextHostile = 0;
    qint64 nextLegitimate = 100;
    QString waiting;     // the legitimate report not shown yet
    qint64 waitingSince = 0;
    const auto settleWaiting = [&](bool replaced) {
        if (waiting.isEmpty())
            return;
        const double ms = (clock.nsecsElapsed() / 1e6) - waitingSince;
        if (!replaced) {
            ++r.shown;
            if (ms <= InTimeMs)
                ++r.inTime;
            r.slowestMs = std::max(r.slowestMs, ms);
        } else {
            r.slowestMs = std::max(r.slowestMs, ms);
        }
        waiting.clear();
    };
    while (clock.elapsed() < seconds * 1000) {
        const qint64 now = clock.elapsed();
        if (!hostile.isEmpty() && now >= nextHostile) {
            nextHostile += HostileEveryMs;
            map.report(0, write(dir, QStringLiteral("hostile_%1_%2.jpg").arg(run).arg(r.hostileSent++), hostile));
        }
        if (now >= nextLegitimate) {
            nextLegitimate += LegitimateEveryMs;
            settleWaiting(true);
            waiting = write(dir, QStringLiteral("seat_%1_%2.jpg").arg(run).arg(r.reports++), normal);
            waitingSince = clock.nsecsElapsed() / 1e6;
            map.report(1, waiting);
        }
        if (!waiting.isEmpty() && map.shows(1, waiting))
            settleWaiting(false);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    settleWaiting(true);
    r.hostileRefused = map.refused();
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ThemeSingletons::registerTypes();
    const int side = argc > 1 ? atoi(argv[1]) : 2048;
    const int scans = argc > 2 ? atoi(argv[2]) : 3000;
    const int seconds = argc > 3 ? atoi(argv[3]) : 12;
    QTemporaryDir dir;
    const QByteArray normal = ClaimedJpeg::picture(1920, 1080, false, true);
    const QByteArray comment = ClaimedJpeg::segment(char(0xFE));
    const QByteArray costliest = costliestReport();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"seat's report 1920x1080", normal},
        {"largest seat-form report", ClaimedJpeg::picture(4096, 4096, false, true)},
        {"8 MiB of noise at quality 100", costliest},
        {"scan bomb", ClaimedJpeg::scanBomb(side, side, scans)},
        {"40000 empty comments", ClaimedJpeg::withSegments(normal, comment, 40000)},
        {"80000 empty comments", ClaimedJpeg::withSegments(normal, comment, 80000)},
    };
    std::printf("scan bomb: %d x %d, %d more scans; times in ms (loader: the report's load; behind: another\n"
                "seat's tile asking next; quit: the engine's end with the report's load under way)\n",
                side, side, scans);
    std::printf("%-34s %11s | %-38s | %-38s | %s\n", "report", "size", "loader as it was (baseline)",
                "ScreenReportImages", "behind");
    std::printf("%-34s %11s | %10s %10s %8s %-5s | %10s %10s %8s %-5s | %s\n", "", "", "loader", "behind", "quit",
                "tile", "loader", "behind", "quit", "tile", "ratio");
    int run = 0;
    for (const Case &c : cases) {
        const Figures was = measure(true, dir.path(), c.bytes, normal, ++run);
        const Figures is = measure(false, dir.path(), c.bytes, normal, ++run);
        row(c.name, c.bytes, was, is);
    }

    std::printf("\nhostile seat 1-1 reporting every 220 ms beside seat 1-2 reporting its screen every 750 ms, %d s;\n"
                "each report checked as the central does before its tile gets it\n",
                seconds);
    std::printf("%-34s | %8s %8s %8s %12s | %8s %8s\n", "hostile report", "legit", "in time", "shown", "slowest ms",
                "hostile", "refused");
    const Case hostiles[] = {
        {"none", QByteArray()},
        {"40000 empty comments", ClaimedJpeg::withSegments(normal, comment, 40000)},
        {"largest seat-form report", ClaimedJpeg::picture(4096, 4096, false, true)},
        {"8 MiB of noise at quality 100", costliest},
    };
    for (const Case &h : hostiles) {
        const Rivalry r = rival(dir.path(), h.bytes, normal, seconds, ++run);
        std::printf("%-34s | %8d %8d %8d %12.1f | %8d %8d\n", h.name, r.reports, r.inTime, r.shown, r.slowestMs,
                    r.hostileSent, r.hostileRefused);
    }
    return 0;
}
