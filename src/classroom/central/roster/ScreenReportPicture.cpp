#include "classroom/central/roster/ScreenReportPicture.h"

#include <QFile>
#include <QIODevice>
#include <QImageReader>

#include <cstring>

namespace ScreenReportPicture {

namespace {

// The bound used when the view asks for no size: a seat tile's picture, with room to spare.
const QSize DefaultBound(320, 240);

// The byte after 0xFF of the markers a seat's report holds.
constexpr int StartOfImage = 0xD8;
constexpr int EndOfImage = 0xD9;
constexpr int BaselineFrame = 0xC0;
constexpr int HuffmanTables = 0xC4;
constexpr int StartOfScan = 0xDA;
constexpr int QuantTables = 0xDB;
constexpr int RestartInterval = 0xDD;
constexpr int Comment = 0xFE;
constexpr int App0 = 0xE0;
constexpr int App15 = 0xEF;
constexpr int Restart0 = 0xD0;
constexpr int Restart7 = 0xD7;
constexpr int Stuffed = 0x00;

int bigEndian16(const uchar *at) { return (at[0] << 8) | at[1]; }

// The marker whose 0xFF is at `at` (fill bytes 0xFF before it skipped), `at` moved past it; -1
// when there is none there.
int markerAt(const uchar *bytes, qsizetype size, qsizetype &at)
{
    if (at >= size || bytes[at] != 0xFF)
        return -1;
    while (at < size && bytes[at] == 0xFF)
        ++at;
    return at < size ? bytes[at++] : -1;
}

// After the scan's header: its data, in which only stuffed bytes and restart markers may appear,
// up to the end of image. Anything else (another scan above all) is not what a seat writes.
bool scanEndsTheImage(const uchar *bytes, qsizetype size, qsizetype at)
{
    for (;;) {
        const void *mark = std::memchr(bytes + at, 0xFF, size_t(size - at));
        if (!mark)
            return false;
        at = static_cast<const uchar *>(mark) - bytes;
        const int marker = markerAt(bytes, size, at);
        if (marker == EndOfImage)
            return true;
        if (marker != Stuffed && (marker < Restart0 || marker > Restart7))
            return false;
    }
}

bool isTableSegment(int marker)
{
    return marker == HuffmanTables || marker == QuantTables || marker == RestartInterval;
}

bool isAppSegment(int marker)
{
    return marker == Comment || (marker >= App0 && marker <= App15);
}

QSize baselineSize(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != StartOfImage)
        return QSize();
    qsizetype at = 2;
    QSize picture;
    int components = 0;
    int tables = 0;
    int apps = 0;
    for (;;) {
        const int marker = markerAt(bytes, size, at);
        if (marker < 0 || at + 2 > size)
            return QSize();
        const int length = bigEndian16(bytes + at);
        if (length < 2 || at + length > size)
            return QSize();
        const uchar *body = bytes + at + 2;
        const int bodyLength = length - 2;
        at += length;
        if (marker == BaselineFrame) {
            // Precision, height, width, components, then 3 bytes per component.
            if (picture.isValid() || bodyLength < 6)
                return QSize();
            components = body[5];
            const int height = bigEndian16(body + 1);
            const int width = bigEndian16(body + 3);
            if (body[0] != 8 || (components != 1 && components != 3) || bodyLength != 6 + 3 * components
                || width < 1 || width > MaxSide || height < 1 || height > MaxSide)
                return QSize();
            picture = QSize(width, height);
        } else if (marker == StartOfScan) {
            // Every component in this one scan, the whole spectrum at full precision: the decoder
            // then takes no further scan.
            if (!picture.isValid() || bodyLength != 4 + 2 * components || body[0] != components)
                return QSize();
            const uchar *spectrum = body + 1 + 2 * components;
            if (spectrum[0] != 0 || spectrum[1] != 63 || spectrum[2] != 0)
                return QSize();
            return scanEndsTheImage(bytes, size, at) ? picture : QSize();
        } else if (isTableSegment(marker)) {
            if (++tables > MaxTableSegments)
                return QSize();
        } else if (isAppSegment(marker)) {
            if (++apps > MaxAppSegments)
                return QSize();
        } else {
            return QSize();
        }
    }
}

// Hands the decoder the report as it asks for it and ends the data (the decoder then meets the
// end of the image it expects at the end of its input) as soon as the caller gives up, so a decode
// goes on at most one read after that. Not a QBuffer: the decoder would take a QBuffer's bytes at
// once and never read again.
class GivingUpDevice : public QIODevice
{
public:
    GivingUpDevice(const QByteArray &bytes, const KeepGoing &keepGoing) : m_bytes(bytes), m_keepGoing(keepGoing) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool gaveUp() const { return m_gaveUp; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_gaveUp && m_keepGoing && !m_keepGoing())
            m_gaveUp = true;
        if (m_gaveUp)
            return -1;
        const qint64 n = qBound<qint64>(0, maxSize, m_bytes.size() - pos());
        if (n > 0)
            std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    const KeepGoing &m_keepGoing;
    bool m_gaveUp = false;
};

} // namespace

QSize headerSize(const QByteArray &bytes)
{
    return baselineSize(bytes);
}

QSize headerSize(const QString &path)
{
    return baselineSize(readFile(path));
}

QImage decode(const QByteArray &bytes, const QSize &bound, QString *why, const KeepGoing &keepGoing)
{
    const QSize size = baselineSize(bytes);
    if (!size.isValid()) {
        if (why)
            *why = QStringLiteral("picture refused: not one baseline scan of at most %1 x %1").arg(MaxSide);
        return QImage();
    }
    GivingUpDevice device(bytes, keepGoing);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&device, "jpeg");
    QSize target = bound.isValid() && !bound.isEmpty() ? bound : DefaultBound;
    // Never larger than the picture itself.
    target = size.scaled(target.boundedTo(size), Qt::KeepAspectRatio);
    reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (device.gaveUp()) {
        if (why)
            *why = QStringLiteral("picture decode given up");
        return QImage();
    }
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
