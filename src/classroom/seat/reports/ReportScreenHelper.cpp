#include "classroom/seat/reports/ReportScreenHelper.h"

#include "files/client/FtpUploadWorker.h"
#include "files/link/FileLinkConst.h"
#include "platform/IScreenGrabber.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>
#include <QUuid>

namespace {
const QString ReportFolderName = QStringLiteral("ScreenReport");
constexpr int UploadSliceMs = 100;
} // namespace

ReportScreenHelper::ReportScreenHelper(QObject *parent)
    : ReportThread(defaultTiming(), parent), m_grabberFactory([] { return createScreenGrabber(); })
{
}

ReportScreenHelper::~ReportScreenHelper()
{
    stop();
}

void ReportScreenHelper::setGrabberFactory(GrabberFactory factory)
{
    if (!started() && !isRunning() && factory)
        m_grabberFactory = std::move(factory);
}

bool ReportScreenHelper::isReportFolder(const QString &path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    return QFileInfo(clean).fileName() == ReportFolderName && QFileInfo(clean).dir().path() != clean;
}

void ReportScreenHelper::configure(int row, int column, const QString &reportDir, const QString &remoteDir,
                                   const QString &hostAddress, quint16 hostPort)
{
    if (m_hostPort != 0 || hostPort == 0 || isRunning())
        return;
    if (!isReportFolder(reportDir)) {
        qWarning() << "ReportScreenHelper refused folder" << reportDir;
        return;
    }
    m_row = row;
    m_column = column;
    m_reportDir = QDir::cleanPath(reportDir);
    m_remoteDir = remoteDir;
    m_hostAddress = hostAddress;
    m_hostPort = hostPort;
    m_lastReport = 0;
    restartClock();
    m_reportPrefix = QUuid::createUuid().toString(QUuid::Id128);
    m_reportCount = 0;
    m_localName = m_reportPrefix + QStringLiteral("_%1_%2.jpg").arg(row).arg(column);
}

void ReportScreenHelper::start()
{
    if (!started())
        startTicks();
}

void ReportScreenHelper::stop()
{
    if (!started())
        return;
    stopTicks();
    m_hostPort = 0;
}

QString ReportScreenHelper::uploadedName() const
{
    QMutexLocker lock(&m_nameMutex);
    return m_uploadedName;
}

void ReportScreenHelper::onTimeout()
{
    if (paused() || m_hostPort == 0 || running())
        return;
    if (!due(elapsed(), m_lastReport, timing().everyMs))
        return;
    {
        QMutexLocker lock(&m_nameMutex);
        m_uploadedName.clear();
    }
    launch();
}

void ReportScreenHelper::run()
{
    const QString localPath = QDir(m_reportDir).filePath(m_localName);
    if (m_reportCount == 0)
        clearReportFolder();
    const QImage image = grabScreen();
    const bool written = !image.isNull() && writeJpeg(image, localPath);
    ++m_reportCount;
    if (!written || !QFile::exists(localPath)) {
        qDebug() << "ReportScreenHelper save error" << localPath;
        m_lastReport = qMax<qint64>(1, elapsed());
        return;
    }
    upload(localPath);
    QFile::remove(localPath);
}

QImage ReportScreenHelper::grabScreen()
{
    std::unique_ptr<IScreenGrabber> grabber = m_grabberFactory();
    if (!grabber || !grabber->open())
        return QImage();
    int stride = 0;
    const unsigned char *pixels = grabber->grab(&stride);
    const QRect area = grabber->monitor();
    QImage image;
    if (pixels && !area.isEmpty())
        image = QImage(pixels, area.width(), area.height(), stride, QImage::Format_RGB32).copy();
    grabber->close();
    return image;
}

bool ReportScreenHelper::writeJpeg(const QImage &image, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = image.save(&buffer, "JPG", JpegQuality);
    qDebug() << "ReportScreenHelper  img size:" << encoded << bytes.size() << buffer.size();
    if (!encoded)
        return false;
    QFile::remove(path);
    QFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    const qint64 wrote = opened ? file.write(bytes) : -1;
    const bool flushed = opened && file.flush();
    file.close();
    qDebug() << "ReportScreenHelper  img write" << opened << wrote;
    if (wrote != bytes.size() || !flushed) {
        QFile::remove(path);
        return false;
    }
    return true;
}

void ReportScreenHelper::clearReportFolder()
{
    // Only ever the reporter's own folder (checked by configure): what an earlier login left there.
    QDir dir(m_reportDir);
    const QFileInfoList left = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (left.isEmpty())
        return;
    for (const QFileInfo &entry : left)
        qDebug() << "ReportScreenHelper old" << entry.filePath();
    const bool removed = dir.removeRecursively();
    const bool made = QDir().mkpath(m_reportDir);
    qDebug() << "screen report dir clear ,recreate" << removed << made << m_reportDir;
}

void ReportScreenHelper::upload(const QString &localPath)
{
    const QString remoteName = m_reportPrefix + QStringLiteral("_%1_%2_%3.jpg").arg(m_row).arg(m_column).arg(m_reportCount);
    const QFileInfo folder(m_reportDir);
    FtpUploadWorker worker;
    worker.begin(m_hostAddress, m_hostPort, m_remoteDir, remoteName, 0, 0, folder.dir().path(), folder.fileName(),
                 m_localName, QString(), QString(), false);
    QEventLoop loop;
    while (m_started && worker.isRunning()) {
        QTimer::singleShot(UploadSliceMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    worker.end();
    QString name;
    if (worker.status() == FileLink::FinishComplete)
        name = worker.uploadFileName();
    qDebug() << "ReportScreenHelper end" << name;
    if (!name.isEmpty())
        m_lastReport = qMax<qint64>(1, elapsed());
    QMutexLocker lock(&m_nameMutex);
    m_uploadedName = name;
    Q_UNUSED(localPath);
}
