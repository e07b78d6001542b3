// fuzz-libs: classroom_central
// A seat's screen report as the central meets it: the marker walk that accepts only one baseline
// scan of a picture within the largest screen, then the decode at a tile's size. The first input
// byte picks the bytes: odd, the rest of the input as they are; even, a real report of a seat with
// the rest of the input written over it at the offset the next two bytes give (so that runs reach
// the scan and the decoder, not only the first markers). What is accepted starts a JPEG, claims
// 1..MaxSide on each side and stays accepted with bytes after its end; what is refused never
// decodes; a decode never gives a picture larger than the tile, and stops when told.
#include "classroom/central/roster/ScreenReportPicture.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray seatReport()
{
    QImage image(48, 40, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 5) & 0xFF, (y * 7) & 0xFF, ((x + y) * 3) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 10);
    return bytes;
}

const QByteArray &seat()
{
    static const QByteArray bytes = seatReport();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The JPEG reader is a plugin, found through the application's library paths.
    static QCoreApplication app(*argc, *argv);
    if (ScreenReportPicture::headerSize(seat()) != QSize(48, 40))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray bytes;
    if (input[0] & 1) {
        bytes = QByteArray(reinterpret_cast<const char *>(input + 1), int(size - 1));
    } else {
        if (size < 3)
            return 0;
        bytes = seat();
        const int at = ((input[1] << 8) | input[2]) % (bytes.size() + 1);
        const QByteArray over(reinterpret_cast<const char *>(input + 3), int(size - 3));
        bytes = bytes.left(at) + over + bytes.mid(at + over.size());
    }

    const QSize claimed = ScreenReportPicture::headerSize(bytes);
    const QSize tile(24, 24);
    int reads = 0;
    const auto keepGoing = [&reads] { return ++reads <= 16; };
    QString why;
    const QImage image = ScreenReportPicture::decode(bytes, tile, &why, keepGoing);
    if (!claimed.isValid()) {
        if (!image.isNull() || why.isEmpty() || reads != 0)
            std::abort();
        return 0;
    }
    if (claimed.width() < 1 || claimed.height() < 1 || claimed.width() > ScreenReportPicture::MaxSide
        || claimed.height() > ScreenReportPicture::MaxSide || !bytes.startsWith("\xFF\xD8"))
        std::abort();
    if (ScreenReportPicture::headerSize(bytes + QByteArray("\xFF\xDA\x00", 3)) != claimed)
        std::abort();
    if (!image.isNull() && (image.width() > tile.width() || image.height() > tile.height()))
        std::abort();
    // Told to stop, the decoder was not asked again.
    if (reads > 17)
        std::abort();
    return 0;
}
