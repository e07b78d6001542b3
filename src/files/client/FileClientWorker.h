#pragma once

#include "files/client/FileClientLink.h"
#include "files/client/FileTransferState.h"
#include "net/link/LinkClock.h"

#include <QString>
#include <QThread>

#include <atomic>

// What the upload and the download worker share: the published properties, begin/end bookkeeping
// and the supervision of one link from the worker's thread. The properties change only in the
// GUI thread: from begin and end, and from the slots reached through queued connections.
class FileClientWorker : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    Q_PROPERTY(qlonglong currentSize READ currentSize NOTIFY currentSizeChanged)
    Q_PROPERTY(qlonglong totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(QString md5Hex READ md5Hex NOTIFY md5HexChanged)
    Q_PROPERTY(QString sha256Hex READ sha256Hex NOTIFY sha256HexChanged)
public:
    // How long a worker waits for the connection before it gives up with status 0.
    static constexpr int ConnectWaitMs = 3000;

    explicit FileClientWorker(QObject *parent = nullptr);
    ~FileClientWorker() override;

    bool started() const { return m_started; }
    // The status byte read as signed: the finish codes 250 to 255 read -6 to -1.
    int status() const { return m_status; }
    qlonglong currentSize() const { return m_currentSize; }
    qlonglong totalSize() const { return m_totalSize; }
    QString md5Hex() const { return m_md5Hex; }
    QString sha256Hex() const { return m_sha256Hex; }

    // When started: clears started, stops the transfer, waits for the thread and publishes the
    // final values.
    void end();
    // The link timing's clock; tests pass their own. Only while idle.
    void setLinkClock(LinkClock clock) { m_clock = std::move(clock); }

signals:
    void startedChanged();
    void statusChanged();
    void currentSizeChanged();
    void totalSizeChanged();
    void md5HexChanged();
    void sha256HexChanged();

public slots:
    virtual void onProgressed();
    void onFinished();

protected:
    // GUI thread, from begin: resets what is published and marks the worker started.
    void beginCommon();
    // Worker thread: connects, starts the link once connected and checks it every 100 ms until it
    // ends, fails, the socket drops or the worker is ended; then closes the link.
    void superviseLink(FileClientLink &link, const FileClientLink::Target &target, bool requestFlag);
    // GUI thread: publishes the final values of the transfer state, signalling only changes.
    virtual void publishFinal();
    void publishStatus(quint8 status);
    void publishSizes(const FileTransferState::Values &v);
    void publishHashes(const FileTransferState::Values &v);

    static quint8 seatByte(int value) { return quint8(qBound(0, value, 255)); }

    FileTransferState m_state;
    std::atomic<bool> m_going{false}; // the transfer's cancel flag, read by the worker thread
    LinkClock m_clock;

private:
    bool m_started = false;
    int m_status = 0;
    qlonglong m_currentSize = 0;
    qlonglong m_totalSize = 0;
    QString m_md5Hex;
    QString m_sha256Hex;
};
