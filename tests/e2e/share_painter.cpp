// Paints a moving picture with a frame counter onto the root window of the X server in DISPLAY, as
// the teacher's desktop of the share tests: a square sliding across a gradient, and the counter
// (ShareCounter.h) in its corner with the number written beside it. Only the parts that change are
// sent each step. Prints one line per step with the monotonic clock of the machine, which every
// network namespace shares:
//   paint <counter> <ms>
//   share_painter STEP_MS [SECONDS]
#include "ShareCounter.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Root
{
    xcb_connection_t *connection = nullptr;
    xcb_screen_t *screen = nullptr;
    xcb_gcontext_t gc = 0;

    bool open()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, screen->root, 0, nullptr);
        return true;
    }
    // Puts a part of the picture on the screen, a band of rows per request.
    void put(const QImage &picture, const QRect &area)
    {
        const QRect part = area & picture.rect();
        if (part.isEmpty())
            return;
        const int rowsPerRequest = qMax(1, (1 << 18) / (part.width() * 4));
        std::vector<uint8_t> band;
        for (int top = part.top(); top <= part.bottom(); top += rowsPerRequest) {
            const int rows = qMin(rowsPerRequest, part.bottom() + 1 - top);
            band.resize(size_t(part.width()) * 4 * size_t(rows));
            for (int r = 0; r < rows; ++r)
                std::memcpy(&band[size_t(r) * part.width() * 4], picture.constScanLine(top + r) + part.left() * 4,
                            size_t(part.width()) * 4);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, uint16_t(part.width()),
                          uint16_t(rows), int16_t(part.left()), int16_t(top), 0, screen->root_depth,
                          uint32_t(band.size()), band.data());
        }
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Text needs the font database of a GUI application; the screen is drawn through xcb itself.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: share_painter STEP_MS [SECONDS]\n");
        return 64;
    }
    const int stepMs = qMax(10, args[1].toInt());
    const qint64 seconds = args.size() > 2 ? args[2].toLongLong() : 600;
    Root root;
    if (!root.open()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int width = root.screen->width_in_pixels;
    const int height = root.screen->height_in_pixels;
    QImage picture(width, height, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        QLinearGradient sky(0, 0, width, height);
        sky.setColorAt(0, QColor(30, 60, 120));
        sky.setColorAt(1, QColor(200, 140, 60));
        p.fillRect(picture.rect(), sky);
    }
    const QImage background = picture.copy();
    root.put(picture, picture.rect());

    const int c = ShareCounter::cell(width);
    const QRect counterArea(0, 0, c * (ShareCounter::Bits + 8), c * 4);
    const int side = qMax(24, height / 6);
    QRect square;
    QElapsedTimer clock;
    clock.start();
    for (quint16 n = 1; clock.elapsed() < seconds * 1000; ++n) {
        const qint64 due = qint64(n - 1) * stepMs;
        if (clock.elapsed() < due)
            QThread::msleep(ulong(due - clock.elapsed()));
        QPainter p(&picture);
        const QRect previous = square;
        if (!previous.isNull())
            p.drawImage(previous, background, previous);
        const int travel = qMax(1, width - side);
        const int x = (n * 7) % (2 * travel);
        square = QRect(x < travel ? x : 2 * travel - x, height - side - height / 8, side, side);
        p.fillRect(square, QColor::fromHsv((n * 11) % 360, 200, 230));
        p.drawImage(counterArea, background, counterArea);
        ShareCounter::draw(p, width, height, n);
        p.setPen(Qt::white);
        QFont font;
        font.setPixelSize(c * 2);
        p.setFont(font);
        p.drawText(QRect(c * (ShareCounter::Bits + 2), 0, c * 6, c * 4), Qt::AlignCenter, QString::number(n));
        p.end();
        root.put(picture, counterArea);
        root.put(picture, previous | square);
        std::printf("paint %u %lld\n", unsigned(n), static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
    }
    xcb_disconnect(root.connection);
    return 0;
}
