#pragma once

#include "files/client/FtpUploadWorker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

class FileUpload_VModel;
class ISeatClocker;
class SeatLoginPart;

// The seat's upload list: the student adds files, and a run sends the listed files one after the
// other to the central's collection under the session identity and the seat's position. The
// central allows or forbids uploading at any time; a forbidding command or the end of the link
// ends the run, and a run begun before the login or before the central allowed it starts sending
// as soon as both hold. A row remembers the session and seat it was sent from, so that one
// session does not receive the same file twice from one seat.
class FileUploadModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool allowUpload READ allowUpload NOTIFY allowUploadChanged)
    Q_PROPERTY(FtpUploadWorker *ftpUploader READ ftpUploader CONSTANT)
    Q_PROPERTY(QVariantList fileUploads READ fileUploads NOTIFY fileUploadsChanged)
public:
    // Pause before a run tries a row again whose upload found no host, and how often it tries.
    static constexpr int RetryDelayMs = 3000;
    static constexpr int MaxConnectRetries = 5;

    // Both borrowed; they outlive the module. The clocker gives the current session identity.
    FileUploadModule(SeatLoginPart *loginPart, ISeatClocker *clocker, QObject *parent = nullptr);
    ~FileUploadModule() override;

    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    bool running() const { return m_running; }
    bool allowUpload() const { return m_allowUpload; }
    FtpUploadWorker *ftpUploader() { return &m_worker; }
    QVariantList fileUploads() const;
    const QList<FileUpload_VModel *> &rows() const { return m_rows; }
    FileUpload_VModel *currentRow() const { return m_current; }

    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE bool fileReadPermission() const { return true; }
    Q_INVOKABLE void fileOpen(const QString &filePath);
    Q_INVOKABLE void changeItemCheck(int index, bool flag);
    Q_INVOKABLE void showFileInFolder(int index);
    Q_INVOKABLE void resetFile(int index);
    Q_INVOKABLE void beginUpload();
    Q_INVOKABLE void endUpload();
    Q_INVOKABLE void deleteSingleFile(int index);
    Q_INVOKABLE void deleteSelectedFiles();

    // From the seat's dispatch tick: command 22 (and false when the link ends), and the login's
    // confirmation.
    void configAllowUpload(bool allowed);
    void relaunchUpload();

    // Tests shorten the pause between tries.
    void setRetryDelay(int ms) { m_retryTimer.setInterval(ms); }

signals:
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void runningChanged();
    void allowUploadChanged();
    void fileUploadsChanged();

public slots:
    void onUploadFinished();

private:
    bool mayStart() const;
    void selectNext(int start);
    void launchUpload();
    void connectFinished();
    void disconnectFinished();
    void recomputeChecks();
    void setAllChildrenChecked(bool value);
    void setAnyChildChecked(bool value);
    void onRetryTimer();

    SeatLoginPart *const m_loginPart;
    ISeatClocker *const m_clocker;
    FtpUploadWorker m_worker;
    QList<FileUpload_VModel *> m_rows; // owned
    FileUpload_VModel *m_current = nullptr;
    QString m_capturedName;
    QMetaObject::Connection m_finishedConnection;
    QTimer m_retryTimer;
    int m_retries = 0;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
    bool m_running = false;
    bool m_allowUpload = false;
};
