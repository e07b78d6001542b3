#pragma once

#include <QString>
#include <QtGlobal>

// What a connection of the file host reports of a seat's upload; called from connection threads.
class IFtpCallBack
{
public:
    // Numbers the upload and queues its event for the collection; 0 when the event could not be
    // queued (the upload then goes unreported).
    virtual quint32 uploadStarted(int row, int column, qint64 identity, const QString &requestedName,
                                  const QString &storedName, const QString &md5Hex, const QString &sha256Hex,
                                  quint8 status, quint64 startOffset, quint64 totalSize) = 0;
    virtual void uploadProgress(quint32 uploadId, quint8 status, qint64 position) = 0;

protected:
    ~IFtpCallBack() = default;
};
