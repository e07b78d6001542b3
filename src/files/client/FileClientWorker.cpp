#include "files/client/FileClientWorker.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

FileClientWorker::FileClientWorker(QObject *parent) : QThread(parent)
{
    connect(this, &QThread::finished, this, &FileClientWorker::onFinished);
}

FileClientWorker::~FileClientWorker()
{
    m_going = false;
    wait();
}

void FileClientWorker::beginCommon()
{
    m_started = true;
    emit startedChanged();
    m_status = 0;
    emit statusChanged();
    m_currentSize = 0;
    emit currentSizeChanged();
    m_totalSize = 0;
    emit totalSizeChanged();
    m_md5Hex.clear();
    emit md5HexChanged();
    m_sha256Hex.clear();
    emit sha256HexChanged();
    m_state.reset();
    m_going = true;
}

void FileClientWorker::end()
{
    if (!m_started)
        return;
    m_started = false;
    m_going = false;
    emit startedChanged();
    quit();
    wait();
    qDebug() << "ftp onFinished";
    publishFinal();
}

void FileClientWorker::onFinished()
{
    qDebug() << "ftp onFinished";
    if (m_started) {
        m_started = false;
        m_going = false;
        emit startedChanged();
    }
    publishFinal();
}

void FileClientWorker::onProgressed()
{
    if (!m_started)
        return;
    const FileTransferState::Values v = m_state.snapshot();
    if (m_status == 0) {
        publishSizes(v);
        publishHashes(v);
    } else if (m_currentSize != qlonglong(v.currentSize)) {
        m_currentSize = qlonglong(v.currentSize);
        emit currentSizeChanged();
    }
    publishStatus(v.status);
}

void FileClientWorker::publishFinal()
{
    const FileTransferState::Values v = m_state.snapshot();
    publishSizes(v);
    publishStatus(v.status);
    publishHashes(v);
}

void FileClientWorker::publishStatus(quint8 status)
{
    const int value = int(qint8(status));
    if (m_status != value) {
        m_status = value;
        emit statusChanged();
    }
}

void FileClientWorker::publishSizes(const FileTransferState::Values &v)
{
    if (m_totalSize != qlonglong(v.totalSize)) {
        m_totalSize = qlonglong(v.totalSize);
        emit totalSizeChanged();
    }
    if (m_currentSize != qlonglong(v.currentSize)) {
        m_currentSize = qlonglong(v.currentSize);
        emit currentSizeChanged();
    }
}

void FileClientWorker::publishHashes(const FileTransferState::Values &v)
{
    if (m_md5Hex != v.md5Hex) {
        m_md5Hex = v.md5Hex;
        emit md5HexChanged();
    }
    if (m_sha256Hex != v.sha256Hex) {
        m_sha256Hex = v.sha256Hex;
        emit sha256HexChanged();
    }
}

void FileClientWorker::superviseLink(FileClientLink &link, const FileClientLink::Target &target, bool requestFlag)
{
    connect(&link, &FileClientLink::progressed, this, &FileClientWorker::onProgressed, Qt::QueuedConnection);
    QEventLoop loop;
    QTimer slice;
    slice.setSingleShot(true);
    connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&link, &FileClientLink::linkEnded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    bool disconnected = false;
    QTcpSocket *socket = link.connectTo(target, requestFlag);
    connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::disconnected, &loop, [&] {
        disconnected = true;
        loop.quit();
    });
    connect(socket, &QAbstractSocket::errorOccurred, &loop, [&] {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            disconnected = true;
            loop.quit();
        }
    });

    QElapsedTimer waited;
    waited.start();
    bool connected = false;
    while (!disconnected && m_going) {
        if (link.startWhenConnected()) {
            connected = true;
            break;
        }
        if (waited.elapsed() >= ConnectWaitMs)
            break;
        slice.start(100);
        loop.exec();
    }
    qDebug() << "ftp connect" << connected << waited.elapsed();
    while (connected && m_going && !disconnected && !link.isDone()) {
        if (!link.check(false))
            break;
        slice.start(100);
        loop.exec();
    }
    link.check(true);
    link.close();
}
