#include "classroom/seat/FileUploadModule.h"

#include "classroom/seat/FileUpload_VModel.h"
#include "classroom/seat/SeatLoginPart.h"
#include "core/FileUrl.h"
#include "net/link/ISeatClocker.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

FileUploadModule::FileUploadModule(SeatLoginPart *loginPart, ISeatClocker *clocker, QObject *parent)
    : QObject(parent), m_loginPart(loginPart), m_clocker(clocker)
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(RetryDelayMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &FileUploadModule::onRetryTimer);
}

FileUploadModule::~FileUploadModule()
{
    disconnectFinished();
    m_worker.end();
    qDeleteAll(m_rows);
}

QVariantList FileUploadModule::fileUploads() const
{
    QVariantList list;
    for (FileUpload_VModel *row : m_rows)
        list << QVariant::fromValue(static_cast<QObject *>(row));
    return list;
}

bool FileUploadModule::mayStart() const
{
    return m_loginPart && m_loginPart->loginStatus() == 1 && m_loginPart->ftpPort() != 0 && m_allowUpload;
}

void FileUploadModule::fileOpen(const QString &filePath)
{
    qDebug() << "upload file open" << filePath;
    if (filePath.isEmpty())
        return;
    qDebug() << "fileUpload Convert a:" << filePath;
    // On the desktop the platform's conversion of a picked path leaves it unchanged.
    const QString converted = filePath;
    qDebug() << "fileUpload Convert b:" << converted;
    const QString path = FileUrl::toLocalPath(converted);
    if (path.isEmpty())
        return;
    for (const FileUpload_VModel *row : m_rows) {
        if (row->fileFullPath() == path)
            return;
    }
    const QFileInfo info(path);
    auto *row = new FileUpload_VModel;
    row->setFileFullPath(path);
    row->setFileFolder(info.absolutePath());
    row->setTotalSize(info.size());
    row->setFileBaseName(info.completeBaseName());
    row->setFileExt(info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    m_rows.append(row);
    emit fileUploadsChanged();
    if (m_allChildrenChecked)
        setAllChildrenChecked(false);
}

void FileUploadModule::selectNext(int start)
{
    int from = start;
    if (m_current) {
        const int at = m_rows.indexOf(m_current);
        if (at >= 0)
            from = at + 1;
    }
    m_current = nullptr;
    m_retries = 0;
    const qint64 session = m_clocker ? m_clocker->identity() : 0;
    const int row = m_loginPart ? m_loginPart->row() : 0;
    const int column = m_loginPart ? m_loginPart->column() : 0;
    for (int i = qMax(0, from); i < m_rows.size(); ++i) {
        FileUpload_VModel *candidate = m_rows.at(i);
        if (candidate->uploadStatus() < 0 || candidate->uploadStatus() == 1)
            continue;
        if (candidate->identity() == 0
            || (candidate->identity() == session && candidate->row() == row && candidate->column() == column)) {
            m_current = candidate;
            return;
        }
    }
}

void FileUploadModule::launchUpload()
{
    if (!m_current)
        return;
    FileUpload_VModel *row = m_current;
    qDebug() << "launchUpload 1 " << row->identity();
    qint64 identity = row->identity();
    int seatRow = row->row();
    int seatColumn = row->column();
    if (identity == 0) {
        identity = m_clocker ? m_clocker->identity() : 0;
        seatRow = m_loginPart->row();
        seatColumn = m_loginPart->column();
        qDebug() << "launchUpload 2" << identity;
    }
    const QFileInfo file(row->fileFullPath());
    const QString folder = QString::number(identity);
    const QString remoteName = row->uploadName().isEmpty() ? file.fileName() : row->uploadName();
    const QFileInfo folderInfo(file.absolutePath());
    const QString localDirectory = folderInfo.absolutePath();
    const QString localSub = folderInfo.fileName();
    row->setIsUploading(true);
    m_capturedName = m_loginPart->name();
    const QString host = m_loginPart->fileAddress();
    const quint16 port = m_loginPart->ftpPort();
    qDebug() << "ftpUploader begin" << host << port << folder << remoteName;
    m_worker.begin(host, port, folder, remoteName, seatRow, seatColumn, localDirectory, localSub, file.fileName(),
                   row->md5Hex(),
                   row->sha256Hex(), false);
}

void FileUploadModule::onUploadFinished()
{
    const int s = m_worker.status();
    qDebug() << "onUploadFinished" << s;
    FileUpload_VModel *row = m_current;
    if (row && s != 0) {
        if (!m_worker.uploadFileName().isEmpty()) {
            row->setUploadName(m_worker.uploadFileName());
            const QString stored = QFileInfo(m_worker.uploadFileName()).completeBaseName();
            row->setFileCopy(stored.mid(QFileInfo(row->fileFullPath()).completeBaseName().size()));
        }
        row->setUploadStatus(s);
        row->setUploadTime(QDateTime::currentMSecsSinceEpoch());
        row->setStartPosition(m_worker.startPosition());
        row->setCurrentPosition(m_worker.currentSize());
        if (!m_worker.md5Hex().isEmpty())
            row->setMd5Hex(m_worker.md5Hex());
        if (!m_worker.sha256Hex().isEmpty())
            row->setSha256Hex(m_worker.sha256Hex());
        if (s != -1 && s != -2 && s != -3) {
            row->setIdentity(m_worker.folder().toLongLong());
            row->setIdentityStr(m_worker.folder());
            row->setRow(m_worker.row());
            row->setColumn(m_worker.column());
            row->setLoginName(m_capturedName);
        }
    }
    if (!row)
        return;
    if (s < 0 || s == 1 || s == 3) {
        row->setIsUploading(false);
        selectNext(0);
        if (!m_current) {
            endUpload();
            return;
        }
    } else if (s == 0) {
        // No host answered: try again after a pause, a bounded number of times, then move on.
        if (++m_retries <= MaxConnectRetries) {
            m_retryTimer.start();
            return;
        }
        qDebug() << "upload gives up the row for this run" << row->fileFullPath();
        row->setIsUploading(false);
        selectNext(0);
        if (!m_current) {
            endUpload();
            return;
        }
    } else {
        m_retries = 0;
    }
    if (mayStart())
        launchUpload();
}

void FileUploadModule::onRetryTimer()
{
    if (m_running && m_current && !m_worker.started() && mayStart())
        launchUpload();
}

void FileUploadModule::connectFinished()
{
    if (!m_finishedConnection)
        m_finishedConnection = connect(&m_worker, &QThread::finished, this, &FileUploadModule::onUploadFinished);
}

void FileUploadModule::disconnectFinished()
{
    if (m_finishedConnection) {
        disconnect(m_finishedConnection);
        m_finishedConnection = QMetaObject::Connection();
    }
}

void FileUploadModule::beginUpload()
{
    if (m_running || m_rows.isEmpty())
        return;
    m_running = true;
    connectFinished();
    m_current = nullptr;
    selectNext(0);
    if (!m_current) {
        disconnectFinished();
        m_running = false;
        return;
    }
    emit runningChanged();
    if (mayStart())
        launchUpload();
}

void FileUploadModule::endUpload()
{
    if (!m_running)
        return;
    m_running = false;
    emit runningChanged();
    m_retryTimer.stop();
    disconnectFinished();
    m_worker.end();
    if (m_current)
        m_current->setIsUploading(false);
    m_current = nullptr;
}

void FileUploadModule::configAllowUpload(bool allowed)
{
    if (m_allowUpload != allowed) {
        m_allowUpload = allowed;
        emit allowUploadChanged();
    }
    if (m_loginPart && m_loginPart->loginStatus() == 1 && m_loginPart->ftpPort() != 0 && allowed) {
        if (m_running && !m_worker.started() && m_current)
            launchUpload();
    } else if (m_running && !allowed) {
        endUpload();
    }
}

void FileUploadModule::relaunchUpload()
{
    if (m_running && m_current && !m_worker.started() && mayStart())
        launchUpload();
}

void FileUploadModule::deleteSingleFile(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    FileUpload_VModel *row = m_rows.at(index);
    if (m_running && (row == m_current || row->isUploading())) {
        disconnectFinished();
        m_retryTimer.stop();
        m_worker.end();
        row->setIsUploading(false);
        m_current = row;
        selectNext(index);
        m_rows.removeAt(index);
        emit fileUploadsChanged();
        if (!m_current) {
            endUpload();
        } else {
            connectFinished();
            if (mayStart())
                launchUpload();
        }
    } else {
        m_rows.removeAt(index);
        emit fileUploadsChanged();
    }
    delete row;
    recomputeChecks();
}

void FileUploadModule::deleteSelectedFiles()
{
    if (!m_anyChildChecked)
        return;
    if (m_running) {
        disconnectFinished();
        m_retryTimer.stop();
        m_worker.end();
    }
    int remembered = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        FileUpload_VModel *row = m_rows.at(i);
        if (row == m_current || row->isUploading()) {
            row->setIsUploading(false);
            if (remembered < 0)
                remembered = i;
        }
    }
    const bool currentSurvives = m_current && !m_current->isSelected();
    int removedBefore = 0;
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        FileUpload_VModel *row = m_rows.at(i);
        if (!row->isSelected())
            continue;
        if (remembered >= 0 && i < remembered)
            ++removedBefore;
        if (row == m_current)
            m_current = nullptr;
        m_rows.removeAt(i);
        delete row;
    }
    emit fileUploadsChanged();
    recomputeChecks();
    if (!m_running)
        return;
    if (m_rows.isEmpty()) {
        endUpload();
        return;
    }
    if (!currentSurvives)
        m_current = nullptr;
    selectNext(remembered < 0 ? 0 : remembered - removedBefore);
    if (!m_current) {
        endUpload();
        return;
    }
    connectFinished();
    if (mayStart())
        launchUpload();
}

void FileUploadModule::resetFile(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    FileUpload_VModel *row = m_rows.at(index);
    if (row->isUploading())
        return;
    row->setIdentity(0);
    row->setRow(0);
    row->setColumn(0);
    row->setMd5Hex(QString());
    row->setFileCopy(QString());
    row->setLoginName(QString());
    row->setSha256Hex(QString());
    row->setUploadName(QString());
    row->setIdentityStr(QString());
    row->setUploadStatus(0);
    row->setStartPosition(0);
    row->setCurrentPosition(0);
}

void FileUploadModule::showFileInFolder(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // The desktop's file manager opens the file's folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_rows.at(index)->fileFolder()));
}

void FileUploadModule::changeItemCheck(int index, bool flag)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows.at(index)->setIsSelected(flag);
    recomputeChecks();
}

void FileUploadModule::updateAllCheck()
{
    const bool select = !m_allChildrenChecked;
    setAllChildrenChecked(select);
    setAnyChildChecked(select);
    for (FileUpload_VModel *row : m_rows)
        row->setIsSelected(select);
}

void FileUploadModule::recomputeChecks()
{
    bool all = !m_rows.isEmpty();
    bool any = false;
    for (const FileUpload_VModel *row : m_rows) {
        all = all && row->isSelected();
        any = any || row->isSelected();
    }
    setAllChildrenChecked(all);
    setAnyChildChecked(any);
}

void FileUploadModule::setAllChildrenChecked(bool value)
{
    if (m_allChildrenChecked != value) {
        m_allChildrenChecked = value;
        emit allChildrenCheckedChanged();
    }
}

void FileUploadModule::setAnyChildChecked(bool value)
{
    if (m_anyChildChecked != value) {
        m_anyChildChecked = value;
        emit anyChildCheckedChanged();
    }
}
