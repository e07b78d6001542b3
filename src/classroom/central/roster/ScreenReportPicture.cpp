#include "classroom/central/roster/ScreenReportPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace ScreenReportPicture {

namespace {

// The bound used when the view asks for no size: a seat tile's picture, with room to spare.
const QSize DefaultBound(320, 240);

QSize fitting(const QSize &size)
{
    if (!size.isValid() || size.width() > MaxSide || size.height() > MaxSide)
        return QSize();
    return size;
}

QSize readerSize(QIODevice *device)
{
    QImageReader reader(device, "jpeg");
    return fitting(reader.size());
}

} // namespace

QSize headerSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QSize();
    return readerSize(&buffer);
}

QSize headerSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxBytes)
        return QSize();
    return readerSize(&file);
}

QImage decode(const QByteArray &bytes, const QSize &bound, QString *why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = fitting(reader.size());
    if (!size.isValid()) {
        if (why)
            *why = QStringLiteral("picture size refused: %1 x %2").arg(reader.size().width()).arg(reader.size().height());
        return QImage();
    }
    QSize target = bound.isValid() && !bound.isEmpty() ? bound : DefaultBound;
    // Never larger than the picture itself.
    target = size.scaled(target.boundedTo(size), Qt::KeepAspectRatio);
    reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull() && why)
        *why = reader.errorString();
    return image;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxBytes)
        return QByteArray();
    return file.read(MaxBytes);
}

} // namespace ScreenReportPicture
