#pragma once

#include "platform/IScreenGrabber.h"

#include <QVector>

struct xcb_connection_t;

// Grabs the root window of an X server through a shared-memory segment (MIT-SHM), so a frame costs
// one copy inside the server; the pointer image comes from XFixes and is blended in on our side,
// since the server's image never holds the pointer. Needs 32 bits a pixel (depth 24 or 32).
class XcbScreenGrabber : public IScreenGrabber
{
public:
    explicit XcbScreenGrabber(const QByteArray &displayName = QByteArray());
    ~XcbScreenGrabber() override;
    XcbScreenGrabber(const XcbScreenGrabber &) = delete;
    XcbScreenGrabber &operator=(const XcbScreenGrabber &) = delete;

    bool open() override;
    void close() override;
    QRect monitor() const override { return m_monitor; }
    const unsigned char *grab(int *stride) override;
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }

    // Blends a premultiplied ARGB pointer picture (one 32-bit word a pixel) into BGRA rows, with its
    // top-left corner at (left, top); the parts outside the picture are left out.
    static void blendCursor(unsigned char *bgra, int width, int height, int stride, const quint32 *argb,
                            int cursorWidth, int cursorHeight, int left, int top);

private:
    void drawCursor();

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
};
