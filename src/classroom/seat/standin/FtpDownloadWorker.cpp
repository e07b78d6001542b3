#include "classroom/seat/standin/FtpDownloadWorker.h"

#include "files/link/DownloadResumeRecord.h"

FtpDownloadWorker::FtpDownloadWorker(QObject *parent) : QThread(parent)
{
}

FtpDownloadWorker::~FtpDownloadWorker()
{
    end();
}

void FtpDownloadWorker::begin(const QString &, quint16, const QString &, const QString &, int, int,
                              const QString &root, const QString &subFolder, const QString &fileName, qint64,
                              bool resumeFromSidecar)
{
    if (isRunning())
        return;
    outcome = 0;
    result = 0;
    localRoot = root;
    localSubFolder = subFolder;
    localFileName = fileName;
    resume = resumeFromSidecar;
    start();
}

void FtpDownloadWorker::end()
{
    quit();
    wait(10000);
    result = outcome;
}

void FtpDownloadWorker::run()
{
    DownloadResumeRecord record(localRoot, localSubFolder, localFileName);
    outcome = resume && record.load() && record.isComplete() ? 1 : 0;
}
