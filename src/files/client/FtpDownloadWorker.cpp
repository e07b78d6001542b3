#include "files/client/FtpDownloadWorker.h"

#include "core/CryptoThread.h"
#include "files/client/DownloadLink.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FrameText.h"

#include <QDebug>
#include <QDir>
#include <QRandomGenerator>

using namespace FileLink;

FtpDownloadWorker::FtpDownloadWorker(bool delayedStart, QObject *parent)
    : FileClientWorker(parent), m_delayedStart(delayedStart)
{
}

FtpDownloadWorker::~FtpDownloadWorker()
{
    end();
}

void FtpDownloadWorker::begin(const QString &host, quint16 port, const QString &folder, const QString &remoteName,
                              int row, int column, const QString &localDirectory, const QString &localSubFolder,
                              const QString &localName, qint64 timeValue, bool resume)
{
    if (started() || isRunning())
        return;
    beginCommon();
    m_target = FileClientLink::Target{host, port, folder, remoteName, seatByte(row), seatByte(column)};
    m_localDirectory = localDirectory;
    m_localSubFolder = localSubFolder;
    m_localName = localName;
    m_timeValue = timeValue;
    m_resume = resume;
    start(QThread::TimeCriticalPriority);
}

void FtpDownloadWorker::run()
{
    const CryptoThread::Scope cryptoScope;
    if (m_delayedStart) {
        for (int i = 0; i < 100 && m_going; ++i)
            msleep(100);
    }
    DownloadResumeRecord record(m_localDirectory, m_localSubFolder, m_localName);
    if (m_resume)
        record.load();
    if (m_resume && record.isComplete() && record.holdsComplete(record.totalSize)) {
        m_state.update([&](FileTransferState::Values &v) {
            v.name = m_target.remoteName;
            v.startPosition = v.currentSize = record.offset;
            v.totalSize = record.totalSize;
            v.status = StatusComplete;
            v.md5Hex = hexOf(record.md5.data(), Md5Size);
            v.sha256Hex = hexOf(record.sha256.data(), Sha256Size);
        });
        return;
    }
    if (!m_resume || record.totalSize == 0 || record.offset > record.totalSize) {
        // Nothing to continue from: the download starts afresh.
        record.md5.fill(0);
        record.sha256.fill(0);
        record.totalSize = 0;
        record.offset = 0;
    }
    const bool flag = record.offset > 0 && record.totalSize > 0;
    FileRequestCommand probe;
    if (!DownloadLink::buildRequest(probe, 0, m_target, record, flag)) {
        qDebug() << "download request too long" << m_target.folder.size() << m_target.remoteName.size();
        m_state.update([&](FileTransferState::Values &v) {
            v.name = m_target.remoteName;
            v.status = FinishReadFailed;
        });
        return;
    }
    if (!QDir().mkpath(QDir::cleanPath(m_localDirectory + QLatin1Char('/') + m_localSubFolder))) {
        m_state.setStatus(FinishReadFailed);
        return;
    }
    qDebug() << "ftp connect 1";
    {
        DownloadLink link(record, m_state, m_clock);
        superviseLink(link, m_target, flag);
    }
    qDebug() << "download finished 1";
    record.close();
    m_state.update([](FileTransferState::Values &v) {
        if (v.status == StatusTransferring && v.totalSize > 0 && v.currentSize == v.totalSize)
            v.status = StatusComplete;
    });
}
