#pragma once

// Test helpers for pictures: PSNR of two byte planes, and raw frames made by the ffmpeg command-line
// program, the independent reference a picture path is checked against.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <limits>

namespace PictureCompare {

// Peak signal-to-noise ratio in dB over n bytes; infinity for identical data.
inline double psnr(const unsigned char *a, const unsigned char *b, qint64 n)
{
    if (n <= 0)
        return 0;
    double sum = 0;
    for (qint64 i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

inline double psnr(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return 0;
    return psnr(reinterpret_cast<const unsigned char *>(a.constData()),
                reinterpret_cast<const unsigned char *>(b.constData()), a.size());
}

// Runs ffmpeg quietly with these arguments, writing raw output to stdout ("-f rawvideo -"), and
// returns what it wrote; empty on failure. stdin is the given bytes.
inline QByteArray ffmpegRaw(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess ffmpeg;
    QStringList all = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-nostdin")};
    if (!input.isEmpty())
        all.removeLast();
    all += arguments;
    ffmpeg.start(QStringLiteral("ffmpeg"), all);
    if (!ffmpeg.waitForStarted(10000))
        return QByteArray();
    if (!input.isEmpty()) {
        ffmpeg.write(input);
        ffmpeg.closeWriteChannel();
    }
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    return ffmpeg.readAllStandardOutput();
}

} // namespace PictureCompare
