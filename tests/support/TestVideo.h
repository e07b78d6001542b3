#pragma once

#include <QProcess>
#include <QString>
#include <QtTest>

// A short video made by ffmpeg for the synchronised video's tests: a moving test pattern of
// 320x240 at 25 pictures a second (a key picture every second), without sound, in the container
// the path's suffix names. `encoding`: more of the encoder's options (B-frames, say).
inline bool makeTestVideo(const QString &path, int seconds, const QStringList &encoding = {})
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t",
                             QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                             "-pix_fmt", "yuv420p"}
                     + encoding + QStringList{path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
