#include "platform/XcbScreenGrabber.h"

#include <QDebug>

#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>

std::unique_ptr<IScreenGrabber> createScreenGrabber(const QByteArray &displayName)
{
    return std::make_unique<XcbScreenGrabber>(displayName);
}

XcbScreenGrabber::XcbScreenGrabber(const QByteArray &displayName) : m_displayName(displayName)
{
}

XcbScreenGrabber::~XcbScreenGrabber()
{
    close();
}

namespace {

// The bits a pixel of a depth, from the server's list of image formats.
int bitsPerPixel(const xcb_setup_t *setup, quint8 depth)
{
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    }
    return 0;
}

} // namespace

bool XcbScreenGrabber::open()
{
    close();
    int screenNumber = 0;
    m_connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        qWarning() << "desktop capture: no X display";
        close();
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        close();
        return false;
    }
    const xcb_screen_t *screen = screens.data;
    if (bitsPerPixel(setup, screen->root_depth) != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        qWarning() << "desktop capture: only 32-bit little-endian screens are captured, depth"
                   << screen->root_depth;
        close();
        return false;
    }
    m_root = screen->root;
    m_monitor = chooseMonitor(listMonitors(), QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    m_stride = m_monitor.width() * 4;

    xcb_shm_query_version_reply_t *shm =
        xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    const bool hasShm = shm != nullptr;
    std::free(shm);
    if (!hasShm) {
        qWarning() << "desktop capture: the X server has no MIT-SHM";
        close();
        return false;
    }
    const size_t bytes = size_t(m_stride) * size_t(m_monitor.height());
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0) {
        qWarning() << "desktop capture: no shared memory segment of" << bytes << "bytes";
        close();
        return false;
    }
    void *address = shmat(m_shmId, nullptr, 0);
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1)) {
        m_shmId = -1;
        close();
        return false;
    }
    m_pixels = static_cast<unsigned char *>(address);
    m_segment = xcb_generate_id(m_connection);
    xcb_generic_error_t *error =
        xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, m_segment, quint32(m_shmId), 0));
    if (error) {
        std::free(error);
        m_segment = 0;
        qWarning() << "desktop capture: the X server cannot attach the shared segment";
        close();
        return false;
    }

    xcb_xfixes_query_version_reply_t *fixes = xcb_xfixes_query_version_reply(
        m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr);
    m_hasXFixes = fixes && fixes->major_version >= 1;
    std::free(fixes);
    if (!m_hasXFixes)
        qWarning() << "desktop capture: no XFixes, the pointer is left out";
    watchDamage();
    return true;
}

QRect XcbScreenGrabber::chooseMonitor(const QVector<MonitorInfo> &monitors, const QRect &screen)
{
    const MonitorInfo *chosen = nullptr;
    for (const MonitorInfo &m : monitors) {
        if (m.primary && !(m.area & screen).isEmpty()) {
            chosen = &m;
            break;
        }
    }
    for (const MonitorInfo &m : monitors) {
        if (!chosen && m.area.contains(screen.topLeft()))
            chosen = &m;
    }
    for (const MonitorInfo &m : monitors) {
        if (!chosen && !(m.area & screen).isEmpty())
            chosen = &m;
    }
    return chosen ? chosen->area & screen : screen;
}

QVector<XcbScreenGrabber::MonitorInfo> XcbScreenGrabber::listMonitors() const
{
    QVector<MonitorInfo> monitors;
    xcb_randr_query_version_reply_t *version =
        xcb_randr_query_version_reply(m_connection, xcb_randr_query_version(m_connection, 1, 5), nullptr);
    const bool hasRandr = version != nullptr;
    const bool hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    std::free(version);
    if (!hasRandr)
        return monitors;
    if (hasMonitors) {
        // RandR 1.5: the monitors the desktop is laid out on, with the primary one marked.
        xcb_randr_get_monitors_reply_t *reply =
            xcb_randr_get_monitors_reply(m_connection, xcb_randr_get_monitors(m_connection, m_root, 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                monitors.append({QRect(it.data->x, it.data->y, it.data->width, it.data->height),
                                 it.data->primary != 0});
            }
            std::free(reply);
        }
        return monitors;
    }
    // Older servers: the CRTC that shows the primary output.
    xcb_randr_get_output_primary_reply_t *primary =
        xcb_randr_get_output_primary_reply(m_connection, xcb_randr_get_output_primary(m_connection, m_root), nullptr);
    const xcb_randr_output_t output = primary ? primary->output : XCB_NONE;
    std::free(primary);
    if (output == XCB_NONE)
        return monitors;
    xcb_randr_get_output_info_reply_t *info = xcb_randr_get_output_info_reply(
        m_connection, xcb_randr_get_output_info(m_connection, output, XCB_CURRENT_TIME), nullptr);
    const xcb_randr_crtc_t crtc = info ? info->crtc : XCB_NONE;
    std::free(info);
    if (crtc == XCB_NONE)
        return monitors;
    xcb_randr_get_crtc_info_reply_t *area = xcb_randr_get_crtc_info_reply(
        m_connection, xcb_randr_get_crtc_info(m_connection, crtc, XCB_CURRENT_TIME), nullptr);
    if (area && area->width > 0 && area->height > 0)
        monitors.append({QRect(area->x, area->y, area->width, area->height), true});
    std::free(area);
    return monitors;
}

void XcbScreenGrabber::watchDamage()
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!extension || !extension->present)
        return;
    xcb_damage_query_version_reply_t *version = xcb_damage_query_version_reply(
        m_connection, xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr);
    const bool usable = version != nullptr;
    std::free(version);
    if (!usable)
        return;
    m_damage = xcb_generate_id(m_connection);
    xcb_generic_error_t *error = xcb_request_check(
        m_connection,
        xcb_damage_create_checked(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (error) {
        std::free(error);
        m_damage = 0;
        return;
    }
    m_damageEvent = extension->first_event + XCB_DAMAGE_NOTIFY;
}

bool XcbScreenGrabber::hasChanged()
{
    if (!m_pixels || xcb_connection_has_error(m_connection))
        return true;
    bool damaged = !m_grabbed || m_damage == 0;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7F) == m_damageEvent)
            damaged = true;
        std::free(event);
    }
    // The notice comes once until the damage is taken away: from here on a new drawing brings a
    // new one, and the grab that follows (later on this connection) sees everything drawn before.
    if (damaged && m_damage)
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
    const bool moved = cursorMoved();
    return damaged || moved;
}

bool XcbScreenGrabber::cursorMoved()
{
    if (!m_drawCursor || !m_hasXFixes)
        return false;
    xcb_xfixes_get_cursor_image_reply_t *cursor = xcb_xfixes_get_cursor_image_reply(
        m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr);
    if (!cursor)
        return false;
    const bool moved = cursor->x != m_cursorX || cursor->y != m_cursorY || cursor->cursor_serial != m_cursorSerial;
    m_cursorX = cursor->x;
    m_cursorY = cursor->y;
    m_cursorSerial = cursor->cursor_serial;
    std::free(cursor);
    return moved;
}

void XcbScreenGrabber::close()
{
    if (m_connection && m_damage)
        xcb_damage_destroy(m_connection, m_damage);
    if (m_connection && m_segment)
        xcb_shm_detach(m_connection, m_segment);
    if (m_pixels)
        shmdt(m_pixels);
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_pixels = nullptr;
    m_segment = 0;
    m_shmId = -1;
    m_root = 0;
    m_stride = 0;
    m_hasXFixes = false;
    m_monitor = QRect();
    m_damage = 0;
    m_damageEvent = -1;
    m_grabbed = false;
    m_cursorX = m_cursorY = -1;
    m_cursorSerial = 0;
}

const unsigned char *XcbScreenGrabber::grab(int *stride)
{
    if (!m_pixels || xcb_connection_has_error(m_connection))
        return nullptr;
    xcb_generic_error_t *error = nullptr;
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, m_root, qint16(m_monitor.x()), qint16(m_monitor.y()),
                          quint16(m_monitor.width()), quint16(m_monitor.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          m_segment, 0),
        &error);
    std::free(error);
    if (!reply)
        return nullptr;
    std::free(reply);
    m_grabbed = true;
    if (m_drawCursor && m_hasXFixes)
        drawCursor();
    if (stride)
        *stride = m_stride;
    return m_pixels;
}

void XcbScreenGrabber::drawCursor()
{
    xcb_xfixes_get_cursor_image_reply_t *cursor = xcb_xfixes_get_cursor_image_reply(
        m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr);
    if (!cursor)
        return;
    // What is drawn is what the next look compares against.
    m_cursorX = cursor->x;
    m_cursorY = cursor->y;
    m_cursorSerial = cursor->cursor_serial;
    const quint32 *argb = xcb_xfixes_get_cursor_image_cursor_image(cursor);
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(cursor);
    if (argb && count >= int(cursor->width) * int(cursor->height)) {
        blendCursor(m_pixels, m_monitor.width(), m_monitor.height(), m_stride, argb, cursor->width, cursor->height,
                    cursor->x - cursor->xhot - m_monitor.x(), cursor->y - cursor->yhot - m_monitor.y());
    }
    std::free(cursor);
}

void XcbScreenGrabber::blendCursor(unsigned char *bgra, int width, int height, int stride, const quint32 *argb,
                                   int cursorWidth, int cursorHeight, int left, int top)
{
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(width, left + cursorWidth);
    const int y1 = std::min(height, top + cursorHeight);
    for (int y = y0; y < y1; ++y) {
        unsigned char *row = bgra + size_t(y) * size_t(stride);
        const quint32 *source = argb + size_t(y - top) * size_t(cursorWidth);
        for (int x = x0; x < x1; ++x) {
            // XFixes hands the pointer premultiplied: out = src + dst x (1 - alpha).
            const quint32 p = source[x - left];
            const quint32 keep = 255 - (p >> 24);
            unsigned char *d = row + x * 4;
            d[0] = static_cast<unsigned char>(std::min<quint32>(255, (p & 0xFF) + (d[0] * keep + 127) / 255));
            d[1] = static_cast<unsigned char>(std::min<quint32>(255, ((p >> 8) & 0xFF) + (d[1] * keep + 127) / 255));
            d[2] = static_cast<unsigned char>(std::min<quint32>(255, ((p >> 16) & 0xFF) + (d[2] * keep + 127) / 255));
        }
    }
}
