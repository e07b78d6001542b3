#pragma once

// Test helper: paints pictures straight onto the root window of the X server in DISPLAY, sets the
// root window's pointer image and moves the pointer, so that a screen capture has something known
// to find.

#include <xcb/xcb.h>

#include <QColor>
#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

class XRootPainter
{
public:
    XRootPainter()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, m_gc, m_screen->root, 0, nullptr);
    }
    ~XRootPainter()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool isReady() const { return m_screen != nullptr; }
    int width() const { return m_screen->width_in_pixels; }
    int height() const { return m_screen->height_in_pixels; }

    // Puts an RGB32 picture of the screen's size on the root window, a band of rows per request.
    void paint(const QImage &picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        const int rowsPerRequest = std::max(1, (1 << 20) / (image.width() * 4));
        for (int top = 0; top < image.height(); top += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, image.height() - top);
            std::vector<uint8_t> band(size_t(image.width()) * 4 * size_t(rows));
            for (int r = 0; r < rows; ++r)
                std::memcpy(&band[size_t(r) * image.width() * 4], image.constScanLine(top + r), size_t(image.width()) * 4);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, m_gc, uint16_t(image.width()),
                          uint16_t(rows), 0, int16_t(top), 0, m_screen->root_depth, uint32_t(band.size()), band.data());
        }
        sync();
    }

    // The root window's own background colour, which the server paints back wherever a window
    // that covered the root goes away (what `xsetroot -solid` does).
    void setBackground(const QColor &color)
    {
        const uint32_t pixel = color.rgb() & 0xFFFFFFu;
        xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(m_connection, 0, m_screen->root, 0, 0, 0, 0);
        sync();
    }

    // A solid white square pointer of the given side with its hot spot at the top-left corner.
    void setSquarePointer(int side)
    {
        const xcb_pixmap_t shape = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, 1, shape, m_screen->root, uint16_t(side), uint16_t(side));
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        const uint32_t one = 1;
        xcb_create_gc(m_connection, gc, shape, XCB_GC_FOREGROUND, &one);
        const xcb_rectangle_t all = {0, 0, uint16_t(side), uint16_t(side)};
        xcb_poly_fill_rectangle(m_connection, shape, gc, 1, &all);
        const xcb_cursor_t cursor = xcb_generate_id(m_connection);
        xcb_create_cursor(m_connection, cursor, shape, shape, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0);
        xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_CURSOR, &cursor);
        xcb_free_gc(m_connection, gc);
        xcb_free_pixmap(m_connection, shape);
        sync();
    }

    void movePointer(const QPoint &to)
    {
        xcb_warp_pointer(m_connection, XCB_NONE, m_screen->root, 0, 0, 0, 0, int16_t(to.x()), int16_t(to.y()));
        sync();
    }

private:
    void sync()
    {
        xcb_get_input_focus_reply_t *reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        std::free(reply);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_gcontext_t m_gc = 0;
};
