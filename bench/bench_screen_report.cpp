// bench-libs: classroom_central
// A seat's screen report made to tie up the central's tile loader: a progressive picture of
// SIDE x SIDE with SCANS more scans of a few bytes each (every one of which a decoder walks over
// every block), beside a seat's own report. Each goes through the QML engine's loader twice: with
// the loader as it was (the frame header's size checked, then the whole decode; the baseline) and
// with ScreenReportImages. Per case: the loader's time on the report, how long a normal tile queued
// behind it waits, and how long the engine's end (the program's quit) waits for it.
//   bench_screen_report [SIDE] [SCANS]
#include "ClaimedJpeg.h"

#include "classroom/central/roster/ScreenReportImages.h"
#include "classroom/central/roster/ScreenReportPicture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// The loader as it was: the picture's size read from its frame header, bounded, then decoded.
class HeaderOnlyImages : public QQuickImageProvider
{
public:
    HeaderOnlyImages() : QQuickImageProvider(Image, ForceAsynchronousImageLoading) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requested) override
    {
        QFile file(QUrl::fromPercentEncoding(id.toUtf8()));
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

struct Figures
{
    double loaderMs = 0; // the report's own load
    double behindMs = 0; // a normal tile queued behind it
    double quitMs = 0;   // the engine's end with the report's decode under way
    bool shown = false;
};

QString write(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

QString source(const QString &path)
{
    return QStringLiteral("image://seatscreen/") + QString::fromUtf8(QUrl::toPercentEncoding(path));
}

std::unique_ptr<QObject> tiles(QQmlEngine &engine, const QStringList &paths)
{
    QString qml = QStringLiteral("import QtQuick 2.15\nItem {\n");
    for (int i = 0; i < paths.size(); ++i)
        qml += QStringLiteral("  property Image tile%1: Image { asynchronous: true; sourceSize: Qt.size(150, 104);"
                              " source: \"%2\" }\n")
                   .arg(i)
                   .arg(source(paths[i]));
    qml += QStringLiteral("}\n");
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return root;
}

// Image.Null 0, Ready 1, Loading 2, Error 3.
int status(QObject *root, int tile)
{
    auto *image = root->property(qPrintable(QStringLiteral("tile%1").arg(tile))).value<QObject *>();
    return image ? image->property("status").toInt() : 3;
}

bool loaded(QObject *root, int tile) { return status(root, tile) != 2; }

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

Figures measure(bool asItWas, const QString &dir, const QByteArray &report, const QByteArray &normal, int run)
{
    Figures f;
    {
        QQmlEngine engine;
        if (asItWas)
            engine.addImageProvider(QStringLiteral("seatscreen"), new HeaderOnlyImages);
        else
            engine.addImageProvider(QStringLiteral("seatscreen"), new ScreenReportImages(dir));
        const QString a = write(dir, QStringLiteral("report_%1.jpg").arg(run), report);
        const QString b = write(dir, QStringLiteral("normal_%1.jpg").arg(run), normal);
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QObject> root = tiles(engine, {a});
        // The next tile asks once the loader is on the report (it takes the newest request first).
        settle(20);
        QElapsedTimer behind;
        behind.start();
        std::unique_ptr<QObject> next = tiles(engine, {b});
        while (!(loaded(root.get(), 0) && loaded(next.get(), 0))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (loaded(root.get(), 0) && f.loaderMs == 0)
                f.loaderMs = clock.nsecsElapsed() / 1e6;
            if (loaded(next.get(), 0) && f.behindMs == 0)
                f.behindMs = behind.nsecsElapsed() / 1e6;
        }
        if (f.loaderMs == 0)
            f.loaderMs = clock.nsecsElapsed() / 1e6;
        if (f.behindMs == 0)
            f.behindMs = behind.nsecsElapsed() / 1e6;
        f.shown = status(root.get(), 0) == 1;
    }
    {
        // The quit: the report's decode under way when the application ends its loop.
        auto *engine = new QQmlEngine;
        if (asItWas)
            engine->addImageProvider(QStringLiteral("seatscreen"), new HeaderOnlyImages);
        else
            engine->addImageProvider(QStringLiteral("seatscreen"), new ScreenReportImages(dir));
        const QString a = write(dir, QStringLiteral("quit_%1.jpg").arg(run), report);
        std::unique_ptr<QObject> root = tiles(*engine, {a});
        settle(20);
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
        root.reset();
        delete engine;
        f.quitMs = clock.nsecsElapsed() / 1e6;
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

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int side = argc > 1 ? atoi(argv[1]) : 2048;
    const int scans = argc > 2 ? atoi(argv[2]) : 3000;
    QTemporaryDir dir;
    const QByteArray normal = ClaimedJpeg::picture(1920, 1080, false, true);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"seat's report 1920x1080", normal},
        {"largest seat-form report", ClaimedJpeg::picture(4096, 4096, false, true)},
        {"scan bomb", ClaimedJpeg::scanBomb(side, side, scans)},
    };
    std::printf("scan bomb: %d x %d, %d more scans; times in ms (loader: the report's load; behind: a\n"
                "normal tile queued after it; quit: the engine's end with the report's load under way)\n",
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
    return 0;
}
