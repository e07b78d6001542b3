#pragma once

#include "classroom/seat/reports/ReportThread.h"

#include <QImage>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class IScreenGrabber;

// Sends the central a small picture of the seat's screen: a JPEG of quality 10 of the primary
// monitor, the first a little after the file host is known, then every two minutes, uploaded
// into the file host's folder "Screen". The session sends the uploaded name (code 41).
//
// The local folder is emptied before the first report of a login; it must be the data catalog's
// "ScreenReport" folder, given as an absolute path, or the reporter is not configured at all.
class ReportScreenHelper : public ReportThread
{
    Q_OBJECT
public:
    static Timing defaultTiming() { return Timing{1000, 10000, 120000}; }
    static constexpr int JpegQuality = 10;
    using GrabberFactory = std::function<std::unique_ptr<IScreenGrabber>()>;

    explicit ReportScreenHelper(QObject *parent = nullptr);
    ~ReportScreenHelper() override;

    // Only while stopped; the default grabs this system's display.
    void setGrabberFactory(GrabberFactory factory);

    // Once per login (until stop): keeps the seat, the folders and the file host, and makes the
    // local file's name from a new random prefix. Ignored while configured, and refused for a
    // local folder that is empty, relative or not a "ScreenReport" folder, or a port of 0.
    void configure(int row, int column, const QString &reportDir, const QString &remoteDir,
                   const QString &hostAddress, quint16 hostPort);
    bool configured() const { return m_hostPort != 0; }
    void start();
    void stop();

    // Read after the thread finished (the session's onScreenReported): the name the host stored
    // the last picture under, empty when that run uploaded nothing.
    QString uploadedName() const;
    QString localName() const { return m_localName; }
    int reportCount() const { return m_reportCount; }

    // Whether a folder may be emptied and refilled by the reporter.
    static bool isReportFolder(const QString &path);

public slots:
    void onTimeout() override;

protected:
    void run() override;

private:
    QImage grabScreen();
    bool writeJpeg(const QImage &image, const QString &path);
    void clearReportFolder();
    void upload(const QString &localPath);

    GrabberFactory m_grabberFactory;
    // Written by configure (GUI thread, never while a run is on), read by the run.
    int m_row = 0;
    int m_column = 0;
    QString m_reportDir;
    QString m_remoteDir;
    QString m_hostAddress;
    quint16 m_hostPort = 0;
    QString m_reportPrefix;
    QString m_localName;
    // The run's own, read by the GUI thread only between runs.
    std::atomic<qint64> m_lastReport{0};
    std::atomic<int> m_reportCount{0};
    mutable QMutex m_nameMutex; // guards m_uploadedName
    QString m_uploadedName;
};
