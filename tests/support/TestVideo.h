#pragma once

#include <QProcess>
#include <QString>
#include <QtTest>

// A short video made by ffmpeg for the synchronised video's tests: a moving test pattern of
// 320x240 at 25 pictures a second, without sound.
inline bool makeTestVideo(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t",
                  QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt",
                  "yuv420p", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
