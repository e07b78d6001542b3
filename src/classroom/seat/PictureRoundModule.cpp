#include "classroom/seat/PictureRoundModule.h"

#include "files/receive/FileReceiveHelper.h"
#include "files/stock/FileStock.h"
#include "history/LogItem.h"

#include <QFileInfo>

PictureRoundModule::PictureRoundModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, QObject *parent)
    : SeatRoundModule(linkWorker, parent), m_fileReceiver(fileReceiver)
{
}

void PictureRoundModule::setImagePath(const QString &path)
{
    m_imagePath = path;
    emit imagePathChanged();
}

void PictureRoundModule::setImageStockCount(int count)
{
    m_imageStockCount = count;
    emit imageStockCountChanged();
}

void PictureRoundModule::setImageReceivedCount(int count)
{
    m_imageReceivedCount = count;
    emit imageReceivedCountChanged();
}

void PictureRoundModule::openPicture(quint32 pictureId, const QString &folder)
{
    if (pictureId == 0 || !m_fileReceiver)
        return;
    m_pictureId = pictureId;
    m_fileReceiver->setFolder(folder);
    setImagePath(QString());
    setImageStockCount(0);
    setImageReceivedCount(0);
    disconnect(m_stagedConnection);
    disconnect(m_progressConnection);
    m_stagedConnection = connect(m_fileReceiver, &FileReceiveHelper::staged, this, &PictureRoundModule::onStaged);
    m_progressConnection =
        connect(m_fileReceiver, &FileReceiveHelper::fileProgress, this, &PictureRoundModule::onFileProgressed);
}

bool PictureRoundModule::closePicture()
{
    if (m_pictureId == 0)
        return false;
    bool marked = false;
    if (m_item && m_imageStockCount != 0 && m_imageReceivedCount >= m_imageStockCount) {
        m_item->setFileExist(true);
        m_item->setFileName(QFileInfo(m_imagePath).fileName());
        marked = true;
    }
    m_pictureId = 0;
    setImagePath(QString());
    setImageStockCount(0);
    setImageReceivedCount(0);
    disconnect(m_stagedConnection);
    disconnect(m_progressConnection);
    return marked;
}

void PictureRoundModule::onStaged()
{
}

void PictureRoundModule::onFileProgressed(uint identity, uint packetCount, qlonglong currentSize)
{
    Q_UNUSED(currentSize)
    if (m_pictureId == 0 || !m_fileReceiver)
        return;
    // One distribution runs at a time, so the round's reports are those of its picture.
    if (m_imageStockCount == 0) {
        FileStock *stock = m_fileReceiver->receivingStock().find(identity);
        if (!stock)
            stock = m_fileReceiver->failedStock().find(identity);
        if (!stock)
            return;
        setImagePath(stock->filePath());
        setImageStockCount(int(stock->pieceCount()));
        // The receiver's reports count a whole file only once its content was checked.
        setImageReceivedCount(0);
    }
    if (int(packetCount) > m_imageReceivedCount)
        setImageReceivedCount(int(packetCount));
}
