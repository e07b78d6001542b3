#pragma once

#include "classroom/seat/SeatRoundModule.h"

#include <QString>

class FileReceiveHelper;

// A seat answering module whose question may carry a picture, delivered by the distribution
// running beside the round: it follows the receiver's progress of that one file and, when the
// round finishes, notes in the round's history entry whether the whole picture arrived.
class PictureRoundModule : public SeatRoundModule
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(int imageStockCount READ imageStockCount NOTIFY imageStockCountChanged)
    Q_PROPERTY(int imageReceivedCount READ imageReceivedCount NOTIFY imageReceivedCountChanged)
public:
    static constexpr int PieceSize = 1280;

    PictureRoundModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, QObject *parent = nullptr);

    QString imagePath() const { return m_imagePath; }
    int imageStockCount() const { return m_imageStockCount; }
    int imageReceivedCount() const { return m_imageReceivedCount; }

signals:
    void imagePathChanged();
    void imageStockCountChanged();
    void imageReceivedCountChanged();

public slots:
    void onStaged();
    void onFileProgressed(uint identity, uint packetCount, qlonglong currentSize);

protected:
    // The round announced a picture (identity not 0): follow the receiver in that folder.
    void openPicture(quint32 pictureId, const QString &folder);
    // Marks the round's entry when every piece arrived (the caller stores it), then forgets the
    // picture. True when the entry changed.
    bool closePicture();

private:
    void setImagePath(const QString &path);
    void setImageStockCount(int count);
    void setImageReceivedCount(int count);

    FileReceiveHelper *m_fileReceiver;
    quint32 m_pictureId = 0;
    QString m_imagePath;
    int m_imageStockCount = 0;
    int m_imageReceivedCount = 0;
    QMetaObject::Connection m_stagedConnection;
    QMetaObject::Connection m_progressConnection;
};
