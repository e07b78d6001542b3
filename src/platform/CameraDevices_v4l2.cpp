#include "platform/CameraDevices.h"

#include <QDir>

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

int xioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// The frame-rate range of one size: interval = 1 / rate, so the shortest interval is the top rate.
void addRates(int fd, quint32 pixelFormat, int width, int height, QVector<CameraMode> &modes)
{
    CameraMode mode;
    mode.width = width;
    mode.height = height;
    v4l2_frmivalenum interval{};
    interval.pixel_format = pixelFormat;
    interval.width = quint32(width);
    interval.height = quint32(height);
    for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        double lowRate = 0;
        double highRate = 0;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (interval.discrete.numerator == 0)
                continue;
            lowRate = highRate = double(interval.discrete.denominator) / interval.discrete.numerator;
        } else {
            const v4l2_fract &shortest = interval.stepwise.min;
            const v4l2_fract &longest = interval.stepwise.max;
            if (shortest.numerator == 0 || longest.numerator == 0)
                break;
            highRate = double(shortest.denominator) / shortest.numerator;
            lowRate = double(longest.denominator) / longest.numerator;
        }
        CameraMode m = mode;
        m.minFrameRate = lowRate;
        m.maxFrameRate = highRate;
        modes.append(m);
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
}

QVector<CameraMode> modesOf(int fd)
{
    QVector<CameraMode> modes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        v4l2_frmsizeenum size{};
        size.pixel_format = format.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addRates(fd, format.pixelformat, int(size.discrete.width), int(size.discrete.height), modes);
            } else {
                // A continuous range: its largest size stands for it.
                addRates(fd, format.pixelformat, int(size.stepwise.max_width), int(size.stepwise.max_height), modes);
                break;
            }
        }
    }
    return modes;
}

} // namespace

QVector<CameraDeviceInfo> CameraDevices::systemCameras(const QString &deviceFolder)
{
    QVector<CameraDeviceInfo> cameras;
    QDir dir(deviceFolder);
    const QStringList nodes =
        dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &node : nodes) {
        const QString path = dir.absoluteFilePath(node);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability caps{};
        if (xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
            const quint32 device = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            if ((device & V4L2_CAP_VIDEO_CAPTURE) && (device & V4L2_CAP_STREAMING)) {
                CameraDeviceInfo info;
                info.name = QString::fromUtf8(reinterpret_cast<const char *>(caps.card)).trimmed();
                if (info.name.isEmpty())
                    info.name = node;
                info.inputFormat = QStringLiteral("video4linux2");
                info.device = path;
                info.modes = modesOf(fd);
                if (!info.modes.isEmpty())
                    cameras.append(info);
            }
        }
        ::close(fd);
    }
    return cameras;
}
