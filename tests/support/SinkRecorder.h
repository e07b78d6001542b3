#pragma once

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QtTest>
#include "KestranelTestPaths.h"

// Records what the private sound server (tests/support/pulse-sinks.sh) plays on its default sink
// "sinkTwo" into a mono 16-bit 48 kHz WAV, and summarises it with tone_summary.py.
//
// The recorder asks for a short latency. A monitor stream that asks for none lets the null sink
// mix two seconds ahead; a playback stream that connects later can only rewind its own latency of
// that, so the server then takes its first sound about two seconds late and a player stopped on
// time loses that much of its end.
class SinkRecorder
{
public:
    explicit SinkRecorder(QString wav) : m_wav(std::move(wav)) {}
    ~SinkRecorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

    // Starts recording; true once the file holds more than its header.
    bool start()
    {
        m_process.start("parecord", {"--device=sinkTwo.monitor", "--latency-msec=20", "--rate=48000", "--channels=1",
                                     "--format=s16le", "--file-format=wav", m_wav});
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(m_wav).size() <= 4096) {
            if (waited.elapsed() > 10000 || m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Ends the recording and returns the summary of its tone (summarise), empty on failure.
    QJsonObject finish()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            return {};
        return summarise(m_wav);
    }

    // {"seconds", "hertz", "peak", "gapMs"} of the tone in a mono 16-bit WAV, empty on failure.
    static QJsonObject summarise(const QString &wav)
    {
        QProcess python;
        python.start("python3", {QStringLiteral(KESTRANEL_SOURCE_DIR "/tests/support/tone_summary.py"), wav});
        if (!python.waitForFinished(30000) || python.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

private:
    QString m_wav;
    QProcess m_process;
};
