#pragma once

#include "files/client/FileClientWorker.h"

// Downloads one file of the central's file host into a local folder, with its resume sidecar in
// the FileMeta folder beside it. With the resume flag a complete local copy ends at once with
// status 1 (no connection) and a partial one continues at its offset once the host confirms the
// hashes. Used from the modules only; callers watch `started` turn false (or `finished`) and read
// `status`.
class FtpDownloadWorker : public FileClientWorker
{
    Q_OBJECT
public:
    explicit FtpDownloadWorker(bool delayedStart = false, QObject *parent = nullptr);
    ~FtpDownloadWorker() override;

    // Ignored while started.
    void begin(const QString &host, quint16 port, const QString &folder, const QString &remoteName, int row,
               int column, const QString &localDirectory, const QString &localSubFolder, const QString &localName,
               qint64 timeValue, bool resume);
    // The local name of the current or last download.
    QString fileName() const { return m_localName; }

protected:
    void run() override;

private:
    const bool m_delayedStart;
    FileClientLink::Target m_target;
    QString m_localDirectory;
    QString m_localSubFolder;
    QString m_localName;
    qint64 m_timeValue = 0;
    bool m_resume = false;
};
