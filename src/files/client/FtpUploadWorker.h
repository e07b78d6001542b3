#pragma once

#include "files/client/FileClientWorker.h"

// Uploads one local file to the central's file host: hashes it, checks the hashes against its
// sidecar (with the resume flag) and against the caller's expected ones, then offers it and sends
// what the host does not hold yet. Registered for QML so that pages bind to the upload module's
// worker; begin and end are called by the owning module.
class FtpUploadWorker : public FileClientWorker
{
    Q_OBJECT
    Q_PROPERTY(qlonglong startPosition READ startPosition NOTIFY startPositionChanged)
    Q_PROPERTY(QString uploadFileName READ uploadFileName NOTIFY uploadFileNameChanged)
public:
    explicit FtpUploadWorker(QObject *parent = nullptr);
    ~FtpUploadWorker() override;

    // Ignored while started.
    void begin(const QString &host, quint16 port, const QString &folder, const QString &remoteName, int row,
               int column, const QString &localDirectory, const QString &localSubFolder, const QString &localName,
               const QString &expectedMd5Hex, const QString &expectedSha256Hex, bool resume);

    qlonglong startPosition() const { return m_startPosition; }
    QString uploadFileName() const { return m_uploadFileName; }
    // The texts of the current or last begin.
    QString folder() const { return m_target.folder; }
    int row() const { return m_row; }
    int column() const { return m_column; }

signals:
    void startPositionChanged();
    void uploadFileNameChanged();

public slots:
    void onProgressed() override;

protected:
    void run() override;
    void publishFinal() override;

private:
    void publishStart(const FileTransferState::Values &v);

    FileClientLink::Target m_target;
    int m_row = 0;
    int m_column = 0;
    QString m_localDirectory;
    QString m_localSubFolder;
    QString m_localName;
    QString m_expectedMd5Hex;
    QString m_expectedSha256Hex;
    bool m_resume = false;
    qlonglong m_startPosition = 0;
    QString m_uploadFileName;
};
