// The list's link to the process's seat receiver: the services it reads by default and the
// receiver's signals it follows while a round runs. Kept apart from the list's own code, which
// knows the receiver only through these.
#include "classroom/seat/FileReceiveModule.h"

#include "classroom/seat/standin/FileReceiveHelper.h"
#include "core/StorageGlobal.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

FileReceiveModule::Services FileReceiveModule::defaultServices(FileReceiveHelper *helper)
{
    Services s;
    StorageGlobal &storage = StorageGlobal::instance();
    s.database = storage.database();
    s.databasePath = storage.databasePath();
    s.receiveDir = storage.receiveContent()->fileReceiveDir();
    s.contentDir = storage.receiveContent()->receiveContentDir();
    s.findStock = [helper](uint identity) -> std::optional<ReceivedStock> {
        if (!helper)
            return std::nullopt;
        std::optional<FileStockManager::Entry> entry = helper->receivingStock().find(identity);
        if (!entry)
            entry = helper->failedStock().find(identity);
        if (!entry)
            return std::nullopt;
        ReceivedStock stock;
        stock.name = QFileInfo(entry->path).fileName();
        stock.receivedBytes = entry->currentSize;
        stock.pieceCount = entry->pieceCount;
        return stock;
    };
    s.stage = [] { return 0; };
    s.setFolder = [helper](const QString &folder) {
        if (helper)
            helper->setFolder(folder);
    };
    s.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    s.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The desktop has no share operation.
    s.share = [](const QString &path, const QString &title) { qDebug() << "share" << title << path; };
    return s;
}

void FileReceiveModule::connectHelper()
{
    disconnectHelper();
    if (!m_helper)
        return;
    m_helperConnections << connect(m_helper, &FileReceiveHelper::staged, this, &FileReceiveModule::onStaged);
    m_helperConnections << connect(m_helper, &FileReceiveHelper::fileProgress, this,
                                   &FileReceiveModule::onFileProgressed);
}
