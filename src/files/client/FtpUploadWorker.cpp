#include "files/client/FtpUploadWorker.h"

#include "core/CryptoThread.h"
#include "core/Md5Crypto.h"
#include "core/Sha256Crypto.h"
#include "files/client/UploadLink.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FrameText.h"

#include <QDebug>
#include <QFileInfo>

#include <cstring>

using namespace FileLink;

FtpUploadWorker::FtpUploadWorker(QObject *parent) : FileClientWorker(parent)
{
}

FtpUploadWorker::~FtpUploadWorker()
{
    end();
}

void FtpUploadWorker::begin(const QString &host, quint16 port, const QString &folder, const QString &remoteName,
                            int row, int column, const QString &localDirectory, const QString &localSubFolder,
                            const QString &localName, const QString &expectedMd5Hex,
                            const QString &expectedSha256Hex, bool resume)
{
    if (started() || isRunning())
        return;
    beginCommon();
    if (m_startPosition != 0) {
        m_startPosition = 0;
        emit startPositionChanged();
    }
    if (!m_uploadFileName.isEmpty()) {
        m_uploadFileName.clear();
        emit uploadFileNameChanged();
    }
    m_target = FileClientLink::Target{host, port, folder, remoteName, seatByte(row), seatByte(column)};
    m_row = row;
    m_column = column;
    m_localDirectory = localDirectory;
    m_localSubFolder = localSubFolder;
    m_localName = localName;
    m_expectedMd5Hex = expectedMd5Hex;
    m_expectedSha256Hex = expectedSha256Hex;
    m_resume = resume;
    start(QThread::TimeCriticalPriority);
}

void FtpUploadWorker::run()
{
    const CryptoThread::Scope cryptoScope;
    DownloadResumeRecord record(m_localDirectory, m_localSubFolder, m_localName);
    if (m_resume)
        record.load();
    record.close();
    const QString path = record.dataPath();
    unsigned char md5[Md5Size];
    unsigned char sha256[Sha256Size];
    if (!Md5Crypto().md5File(path, md5, &m_going) || !Sha256Crypto().sha256File(path, sha256, &m_going)) {
        // Ended by the caller: nothing reached. Otherwise the file is gone or unreadable.
        qDebug() << "upload hash failed" << path;
        if (m_going)
            m_state.setStatus(FinishReadFailed);
        return;
    }
    bool flag = false;
    if (record.totalSize > 0) {
        if (std::memcmp(record.md5.data(), md5, Md5Size) != 0
            || std::memcmp(record.sha256.data(), sha256, Sha256Size) != 0) {
            qDebug() << "upload sidecar differs" << path;
            m_state.setStatus(FinishReadFailed);
            return;
        }
        flag = true;
    } else {
        record.setHashes(md5, sha256);
        record.totalSize = quint64(QFileInfo(path).size());
    }
    if (!m_expectedMd5Hex.isEmpty() && !m_expectedSha256Hex.isEmpty()) {
        if (m_expectedMd5Hex.compare(hexOf(md5, Md5Size), Qt::CaseInsensitive) != 0
            || m_expectedSha256Hex.compare(hexOf(sha256, Sha256Size), Qt::CaseInsensitive) != 0) {
            qDebug() << "upload expected hashes differ" << path;
            m_state.setStatus(FinishReadFailed);
            return;
        }
        flag = true;
    }
    FileRequestCommand probe;
    if (!UploadLink::buildRequest(probe, 0, m_target, record, flag, record.totalSize)) {
        qDebug() << "upload request too long" << m_target.folder.size() << m_target.remoteName.size();
        m_state.setStatus(FinishReadFailed);
        return;
    }
    UploadLink link(record, m_state, m_clock);
    superviseLink(link, m_target, flag);
}

void FtpUploadWorker::onProgressed()
{
    if (started() && status() == 0)
        publishStart(m_state.snapshot());
    FileClientWorker::onProgressed();
}

void FtpUploadWorker::publishFinal()
{
    publishStart(m_state.snapshot());
    FileClientWorker::publishFinal();
}

void FtpUploadWorker::publishStart(const FileTransferState::Values &v)
{
    if (m_startPosition != qlonglong(v.startPosition)) {
        m_startPosition = qlonglong(v.startPosition);
        emit startPositionChanged();
    }
    if (m_uploadFileName != v.name) {
        m_uploadFileName = v.name;
        emit uploadFileNameChanged();
    }
}
