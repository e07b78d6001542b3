#include "files/distribute/central/DistributeFile_VModel.h"

#include "core/CryptoThread.h"
#include "core/FileDigests.h"
#include "net/wire/WireConst.h"

#include <QFileInfo>

#include <algorithm>

DistributeFile_VModel::DistributeFile_VModel(const QString &fullPath, QObject *parent)
    : QThread(parent), m_fileFullPath(fullPath)
{
}

DistributeFile_VModel::~DistributeFile_VModel()
{
    stopHash();
    // A thread whose running flag was already cleared by onFinished may still be winding down.
    wait();
    closeFile();
}

bool DistributeFile_VModel::setFile()
{
    const QFileInfo info(m_fileFullPath);
    setFileDir(info.absolutePath());
    setFileName(info.fileName());
    const qint64 size = info.size();
    setTotalSize(size);
    const qint64 piece = WireConst::FilePieceDataSize;
    setIssueStockCount(uint((size + piece - 1) / piece));
    const QString suffix = info.suffix();
    setExt(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    if (m_source.isOpen())
        m_source.close();
    m_source.setFileName(m_fileFullPath);
    return m_source.open(QIODevice::ReadOnly);
}

void DistributeFile_VModel::closeFile()
{
    if (m_source.isOpen())
        m_source.close();
}

void DistributeFile_VModel::startHash()
{
    if (m_hashStarted)
        return;
    m_hashStarted = true;
    connect(this, &QThread::finished, this, &DistributeFile_VModel::onFinished);
    m_hashRunning = true;
    start(QThread::TimeCriticalPriority);
}

void DistributeFile_VModel::hashNow()
{
    m_hashRunning = true;
    m_hashReady = computeHashes();
    m_hashRunning = false;
    m_hashFinished = true;
    if (!m_hashReady)
        setFileException(true);
    emit hashEnded();
}

void DistributeFile_VModel::stopHash()
{
    if (!m_hashRunning.load())
        return;
    disconnect(this, &QThread::finished, this, &DistributeFile_VModel::onFinished);
    m_hashRunning = false;
    quit();
    wait();
}

void DistributeFile_VModel::run()
{
    const CryptoThread::Scope cryptoScope;
    if (!m_hashReady.load() && m_hashRunning.load())
        m_hashReady = computeHashes();
}

bool DistributeFile_VModel::computeHashes()
{
    QByteArray md5;
    QByteArray sha256;
    if (!FileDigests::ofFile(m_fileFullPath, md5, sha256, &m_hashRunning) || !m_hashRunning.load())
        return false;
    std::copy(md5.cbegin(), md5.cend(), m_md5.begin());
    std::copy(sha256.cbegin(), sha256.cend(), m_sha256.begin());
    return true;
}

void DistributeFile_VModel::onFinished()
{
    m_hashRunning = false;
    m_hashFinished = true;
    if (!m_hashReady.load())
        setFileException(true);
    emit hashEnded();
}

void DistributeFile_VModel::setIdentity(uint value)
{
    m_identity = value;
    emit identityChanged();
}

void DistributeFile_VModel::setFileName(const QString &value)
{
    m_fileName = value;
    emit fileNameChanged();
}

void DistributeFile_VModel::setFileDir(const QString &value)
{
    m_fileDir = value;
    emit fileDirChanged();
}

void DistributeFile_VModel::setExt(const QString &value)
{
    m_ext = value;
    emit extChanged();
}

void DistributeFile_VModel::setTotalSize(qlonglong value)
{
    m_totalSize = value;
    emit totalSizeChanged();
}

void DistributeFile_VModel::setIssueStockCount(uint value)
{
    m_issueStockCount = value;
    emit issueStockCountChanged();
}

void DistributeFile_VModel::setIssueMulticastCount(uint value)
{
    m_issueMulticastCount = value;
    emit issueMulticastCountChanged();
}

void DistributeFile_VModel::setIssueSkiped(bool value)
{
    m_issueSkiped = value;
    emit issueSkipedChanged();
}

void DistributeFile_VModel::setFileException(bool value)
{
    m_fileException = value;
    emit fileExceptionChanged();
}

void DistributeFile_VModel::setTargetCount(int value)
{
    m_targetCount = value;
    emit targetCountChanged();
}

void DistributeFile_VModel::setCompletedCount(int value)
{
    m_completedCount = value;
    emit completedCountChanged();
}

void DistributeFile_VModel::setOutcome(int failed, int offline)
{
    m_failedCount = failed;
    m_offlineCount = offline;
    emit outcomeChanged();
}
