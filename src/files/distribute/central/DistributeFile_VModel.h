#pragma once

#include <QFile>
#include <QString>
#include <QThread>

#include <array>
#include <atomic>

// One file of a distribution round on the central: where it lies, its size and piece count, its
// MD5 and SHA-256 (computed on the object's own thread, or at once with hashNow), the piece
// stretch of the latest ask, and the counters the pages show. The source file is opened read-only
// by setFile and stays open for the round (the central's stock reads through it). GUI thread,
// except the hashing itself.
class DistributeFile_VModel : public QThread
{
    Q_OBJECT
    Q_PROPERTY(uint identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(QString fileFullPath READ fileFullPath CONSTANT)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString fileDir READ fileDir WRITE setFileDir NOTIFY fileDirChanged)
    Q_PROPERTY(QString ext READ ext WRITE setExt NOTIFY extChanged)
    Q_PROPERTY(qlonglong totalSize READ totalSize WRITE setTotalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(uint issueStockCount READ issueStockCount WRITE setIssueStockCount NOTIFY issueStockCountChanged)
    Q_PROPERTY(uint issueMulticastCount READ issueMulticastCount WRITE setIssueMulticastCount NOTIFY issueMulticastCountChanged)
    Q_PROPERTY(bool issueSkiped READ issueSkiped WRITE setIssueSkiped NOTIFY issueSkipedChanged)
    Q_PROPERTY(bool fileException READ fileException WRITE setFileException NOTIFY fileExceptionChanged)
    Q_PROPERTY(int targetCount READ targetCount WRITE setTargetCount NOTIFY targetCountChanged)
    Q_PROPERTY(int completedCount READ completedCount WRITE setCompletedCount NOTIFY completedCountChanged)
    // When the round has ended: target seats that did not get the file, linked ones (failed or
    // never answered) and ones away at the end.
    Q_PROPERTY(int failedCount READ failedCount NOTIFY outcomeChanged)
    Q_PROPERTY(int offlineCount READ offlineCount NOTIFY outcomeChanged)
public:
    static constexpr int Md5Size = 16;
    static constexpr int Sha256Size = 32;

    explicit DistributeFile_VModel(const QString &fullPath, QObject *parent = nullptr);
    // Stops a running hash as stopHash does and closes the source file.
    ~DistributeFile_VModel() override;

    // Reads folder, name, size and suffix and opens the file read-only; false when it did not open.
    bool setFile();
    void closeFile();
    QFile *sourceFile() { return &m_source; }

    // Once: hashes on the object's own thread; hashFinished follows in the GUI thread.
    void startHash();
    // Hashes in the caller's thread and returns when done (pictures of the question activities).
    void hashNow();
    // Stops a running hash and waits for the thread; the file then counts as not hashed.
    void stopHash();

    bool hashRunning() const { return m_hashRunning.load(); }
    // Hashing has ended, with or without hashes.
    bool hashFinished() const { return m_hashFinished.load(); }
    // Both hashes were computed.
    bool hashReady() const { return m_hashReady.load(); }
    const std::array<unsigned char, Md5Size> &md5() const { return m_md5; }
    const std::array<unsigned char, Sha256Size> &sha256() const { return m_sha256; }

    // The file's place in the round; the multicast issue takes files in ascending order.
    int order() const { return m_order; }
    void setOrder(int value) { m_order = value; }
    // The stretch of the latest ask for this file.
    quint32 askFirst = 0;
    quint32 askLast = 0;

    uint identity() const { return m_identity; }
    void setIdentity(uint value);
    QString fileFullPath() const { return m_fileFullPath; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &value);
    QString fileDir() const { return m_fileDir; }
    void setFileDir(const QString &value);
    QString ext() const { return m_ext; }
    void setExt(const QString &value);
    qlonglong totalSize() const { return m_totalSize; }
    void setTotalSize(qlonglong value);
    uint issueStockCount() const { return m_issueStockCount; }
    void setIssueStockCount(uint value);
    uint issueMulticastCount() const { return m_issueMulticastCount; }
    void setIssueMulticastCount(uint value);
    bool issueSkiped() const { return m_issueSkiped; }
    void setIssueSkiped(bool value);
    bool fileException() const { return m_fileException; }
    void setFileException(bool value);
    int targetCount() const { return m_targetCount; }
    void setTargetCount(int value);
    int completedCount() const { return m_completedCount; }
    void setCompletedCount(int value);
    int failedCount() const { return m_failedCount; }
    int offlineCount() const { return m_offlineCount; }
    void setOutcome(int failed, int offline);

signals:
    void identityChanged();
    void fileNameChanged();
    void fileDirChanged();
    void extChanged();
    void totalSizeChanged();
    void issueStockCountChanged();
    void issueMulticastCountChanged();
    void issueSkipedChanged();
    void fileExceptionChanged();
    void targetCountChanged();
    void completedCountChanged();
    void outcomeChanged();
    // GUI thread, after onFinished has recorded the outcome: hashFinished() is true from here on.
    // Watchers connect to this rather than to the thread's finished, so that a watcher that
    // connects after the thread ended but before onFinished ran still hears of it.
    void hashEnded();

public slots:
    void onFinished();

protected:
    void run() override;

private:
    // Both digests, stopping early when the running flag clears; true when both were computed.
    bool computeHashes();

    int m_order = 0;
    uint m_identity = 0;
    const QString m_fileFullPath;
    QString m_fileName;
    QString m_fileDir;
    QString m_ext;
    qlonglong m_totalSize = 0;
    uint m_issueStockCount = 0;
    uint m_issueMulticastCount = 0;
    bool m_issueSkiped = false;
    bool m_fileException = false;
    int m_targetCount = 0;
    int m_completedCount = 0;
    int m_failedCount = 0;
    int m_offlineCount = 0;

    QFile m_source;
    // Written by the hashing thread before it ends, read by the GUI thread once it has.
    std::array<unsigned char, Md5Size> m_md5{};
    std::array<unsigned char, Sha256Size> m_sha256{};
    std::atomic_bool m_hashRunning{false};
    std::atomic_bool m_hashFinished{false};
    std::atomic_bool m_hashReady{false};
    bool m_hashStarted = false;
};
