#pragma once

#include <QString>
#include <QThread>

// Stand-in for the file subsystem's download client until it is built: the same begin/end and
// results, but it fetches nothing. A local copy that its side file records as complete ends at
// once with status 1 (as the real client does with resume on); anything else ends with status 0,
// a failed download, so callers take their retry path.
class FtpDownloadWorker : public QThread
{
    Q_OBJECT
public:
    explicit FtpDownloadWorker(QObject *parent = nullptr);
    ~FtpDownloadWorker() override;

    void begin(const QString &hostAddress, quint16 port, const QString &remoteFolder, const QString &remoteName,
               int row, int column, const QString &localRoot, const QString &localSubFolder,
               const QString &localFileName, qint64 value, bool resume);
    void end();
    int status() const { return result; }
    QString fileName() const { return localFileName; }

protected:
    void run() override;

private:
    QString localRoot;
    QString localSubFolder;
    QString localFileName;
    bool resume = false;
    int outcome = 0;
    int result = 0;
};
