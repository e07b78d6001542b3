#include "platform/XcbScreenGrabber.h"

#include "XRootPainter.h"

#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <vector>

Q_DECLARE_METATYPE(XcbScreenGrabber::MonitorInfo)

// The grabber on a real X server whose screen spans two monitors (ctest gives it a 3200 x 1080
// Xvfb screen): RandR's primary monitor is the one captured, and the grabber tells a changed
// screen or pointer from a still one.
class tst_XcbScreenGrabber : public QObject
{
    Q_OBJECT

    // Lays out the screen as monitors (RandR 1.5), the given one primary. The request goes out as
    // raw bytes: the library's own SetMonitor miscounts its length.
    static bool setMonitors(const QVector<QRect> &areas, int primary)
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const xcb_query_extension_reply_t *randr =
            xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_randr_id);
        if (!randr || !randr->present) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        bool ok = true;
        for (int i = 0; i < areas.size(); ++i) {
            const QByteArray name = "KESTREL-" + QByteArray::number(i);
            xcb_intern_atom_reply_t *atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
            if (!atom) {
                ok = false;
                break;
            }
            // A name that is set already is refused: it goes first (an error when it is not there).
            struct
            {
                uint8_t major;
                uint8_t minor;
                uint16_t length;
                uint32_t window;
                uint32_t name;
            } removal{randr->major_opcode, XCB_RANDR_DELETE_MONITOR, 3, root, atom->atom};
            struct iovec removalParts[3];
            removalParts[2].iov_base = &removal;
            removalParts[2].iov_len = sizeof removal;
            const xcb_protocol_request_t removalProtocol = {1, &xcb_randr_id, XCB_RANDR_DELETE_MONITOR, 0};
            std::free(xcb_request_check(
                c, xcb_void_cookie_t{xcb_send_request(c, XCB_REQUEST_CHECKED | XCB_REQUEST_RAW, &removalParts[2],
                                                      &removalProtocol)}));
            struct
            {
                uint8_t major;
                uint8_t minor;
                uint16_t length;
                uint32_t window;
                xcb_randr_monitor_info_t info;
            } request;
            static_assert(sizeof request == 32, "SetMonitor with no outputs is eight words");
            std::memset(&request, 0, sizeof request);
            request.major = randr->major_opcode;
            request.minor = XCB_RANDR_SET_MONITOR;
            request.length = sizeof request / 4;
            request.window = root;
            request.info.name = atom->atom;
            request.info.primary = i == primary;
            request.info.x = int16_t(areas[i].x());
            request.info.y = int16_t(areas[i].y());
            request.info.width = uint16_t(areas[i].width());
            request.info.height = uint16_t(areas[i].height());
            request.info.width_in_millimeters = request.info.width / 4;
            request.info.height_in_millimeters = request.info.height / 4;
            std::free(atom);
            struct iovec parts[3];
            parts[2].iov_base = &request;
            parts[2].iov_len = sizeof request;
            const xcb_protocol_request_t protocol = {1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 0};
            const unsigned int sequence = xcb_send_request(c, XCB_REQUEST_CHECKED | XCB_REQUEST_RAW, &parts[2], &protocol);
            xcb_generic_error_t *error = xcb_request_check(c, xcb_void_cookie_t{sequence});
            ok = ok && !error;
            std::free(error);
        }
        xcb_disconnect(c);
        return ok;
    }

    static QImage halves(int width, int height, int split)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(20, 20, 200));
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = split; x < width; ++x)
                row[x] = qRgb(220, 40, 40);
        }
        return image;
    }

    // Blue, green and red bytes of the grabbed pixel.
    static QColor pixelAt(const unsigned char *pixels, int stride, int x, int y)
    {
        const unsigned char *p = pixels + y * stride + x * 4;
        return QColor(p[2], p[1], p[0]);
    }

private slots:
    void chooseMonitor_data()
    {
        using M = XcbScreenGrabber::MonitorInfo;
        QTest::addColumn<QVector<M>>("monitors");
        QTest::addColumn<QRect>("chosen");
        const QRect left(0, 0, 1280, 1024);
        const QRect right(1280, 0, 1920, 1080);
        QTest::newRow("no RandR: the whole screen") << QVector<M>{} << QRect(0, 0, 3200, 1080);
        QTest::newRow("primary on the right") << QVector<M>{{left, false}, {right, true}} << right;
        QTest::newRow("primary on the left") << QVector<M>{{left, true}, {right, false}} << left;
        QTest::newRow("none primary: the one at the origin") << QVector<M>{{right, false}, {left, false}} << left;
        QTest::newRow("none at the origin: the first") << QVector<M>{{QRect(100, 0, 800, 600), false}}
                                                       << QRect(100, 0, 800, 600);
        QTest::newRow("a primary off the screen is passed over")
            << QVector<M>{{QRect(4000, 0, 800, 600), true}, {left, false}} << left;
        QTest::newRow("clipped to the screen") << QVector<M>{{QRect(2000, 0, 1920, 1200), true}}
                                               << QRect(2000, 0, 1200, 1080);
    }

    void chooseMonitor()
    {
        QFETCH(QVector<XcbScreenGrabber::MonitorInfo>, monitors);
        QFETCH(QRect, chosen);
        QCOMPARE(XcbScreenGrabber::chooseMonitor(monitors, QRect(0, 0, 3200, 1080)), chosen);
    }

    void grabsThePrimaryMonitor()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
        XRootPainter painter;
        QVERIFY(painter.isReady());
        QCOMPARE(painter.width(), 3200);
        painter.paint(halves(painter.width(), painter.height(), 1280));
        QVERIFY(setMonitors({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)}, 1));

        XcbScreenGrabber grabber;
        grabber.setDrawCursor(false);
        QVERIFY(grabber.open());
        QCOMPARE(grabber.monitor(), QRect(1280, 0, 1920, 1080));
        int stride = 0;
        const unsigned char *pixels = grabber.grab(&stride);
        QVERIFY(pixels);
        QCOMPARE(stride, 1920 * 4);
        // Every corner of the picture is the red right-hand monitor, none the blue left one.
        for (const QPoint &p : {QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079)})
            QCOMPARE(pixelAt(pixels, stride, p.x(), p.y()), QColor(220, 40, 40));
        grabber.close();

        // The left one made primary is captured instead, at its own size.
        QVERIFY(setMonitors({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)}, 0));
        QVERIFY(grabber.open());
        QCOMPARE(grabber.monitor(), QRect(0, 0, 1280, 1024));
        pixels = grabber.grab(&stride);
        QVERIFY(pixels);
        QCOMPARE(pixelAt(pixels, stride, 1279, 1023), QColor(20, 20, 200));
    }

    // A still screen reads as unchanged right after a grab; painting, moving the pointer or
    // changing its picture reads as changed, once.
    void tellsChangesFromStillness()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
        XRootPainter painter;
        QVERIFY(painter.isReady());
        XcbScreenGrabber grabber;
        QVERIFY(grabber.open());
        QVERIFY(grabber.hasChanged()); // nothing grabbed yet
        QVERIFY(grabber.grab(nullptr));
        QVERIFY(!grabber.hasChanged());

        painter.paint(halves(painter.width(), painter.height(), 600));
        // A change reads as one once: the loop keeps what it saw (QTRY_VERIFY asks once more).
        bool seen = false;
        QTRY_VERIFY((seen = seen || grabber.hasChanged()));
        QVERIFY(grabber.grab(nullptr));
        QVERIFY(!grabber.hasChanged());

        painter.movePointer(QPoint(700, 300));
        QVERIFY(grabber.hasChanged());
        QVERIFY(!grabber.hasChanged());
        painter.setSquarePointer(24);
        QVERIFY(grabber.hasChanged());
        QVERIFY(grabber.grab(nullptr));
        QVERIFY(!grabber.hasChanged());

        // Without the pointer drawn in, a moving pointer changes nothing.
        grabber.setDrawCursor(false);
        painter.movePointer(QPoint(710, 320));
        QVERIFY(!grabber.hasChanged());
    }
};

QTEST_GUILESS_MAIN(tst_XcbScreenGrabber)
#include "tst_XcbScreenGrabber.moc"
