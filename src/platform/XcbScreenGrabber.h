#pragma once

#include "platform/IScreenGrabber.h"

#include <QVector>

struct xcb_connection_t;

// Grabs the primary monitor of an X screen through a shared-memory segment (MIT-SHM), so a frame
// costs one copy inside the server; the pointer image comes from XFixes and is blended in on our
// side, since the server's image never holds the pointer. Needs 32 bits a pixel (depth 24 or 32).
// The monitor is RandR's primary one on a screen that spans several; DAMAGE on the root window and
// the pointer's place and shape tell whether anything changed since the last grab.
class XcbScreenGrabber : public IScreenGrabber
{
public:
    // One monitor as RandR lists it.
    struct MonitorInfo
    {
        QRect area;
        bool primary = false;
    };
    explicit XcbScreenGrabber(const QByteArray &displayName = QByteArray());
    ~XcbScreenGrabber() override;
    XcbScreenGrabber(const XcbScreenGrabber &) = delete;
    XcbScreenGrabber &operator=(const XcbScreenGrabber &) = delete;

    bool open() override;
    void close() override;
    QRect monitor() const override { return m_monitor; }
    const unsigned char *grab(int *stride) override;
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }
    bool hasChanged() override;

    // The monitor to capture: the primary one, else the one holding the screen's origin, else the
    // first; each clipped to the screen. The whole screen when none is left.
    static QRect chooseMonitor(const QVector<MonitorInfo> &monitors, const QRect &screen);

    // Blends a premultiplied ARGB pointer picture (one 32-bit word a pixel) into BGRA rows, with its
    // top-left corner at (left, top); the parts outside the picture are left out.
    static void blendCursor(unsigned char *bgra, int width, int height, int stride, const quint32 *argb,
                            int cursorWidth, int cursorHeight, int left, int top);

private:
    void drawCursor();
    QVector<MonitorInfo> listMonitors() const;
    void watchDamage();
    bool cursorMoved();

    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QRect m_monitor;
    bool m_drawCursor = true;
    bool m_hasXFixes = false;
    quint32 m_segment = 0; // the server's name of the shared segment
    int m_shmId = -1;
    unsigned char *m_pixels = nullptr;
    int m_stride = 0;
    quint32 m_damage = 0;     // the server's name of the root window's damage object, 0 without one
    int m_damageEvent = -1;   // the event code of a damage notice
    bool m_grabbed = false;   // a picture was grabbed since open
    // Where the pointer and which pointer image were seen at the last look.
    int m_cursorX = -1;
    int m_cursorY = -1;
    quint32 m_cursorSerial = 0;
};
