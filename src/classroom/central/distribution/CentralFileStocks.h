#pragma once

#include "classroom/central/distribution/ICentralStocks.h"

#include <QObject>

#include <memory>

class FileCompensationHostWorker;
class FileStockManager;
class ISeatAddressBook;

// The central's complete stocks of the distributed files and the compensation service that
// serves them to the seats (on all addresses, a port the system chooses) from start-up to
// teardown; in a session the linked seats' addresses come first. The service's fileError is
// passed on as this object's own.
class CentralFileStocks : public QObject, public ICentralStocks
{
    Q_OBJECT
public:
    // seats (borrowed, may be null) tells which addresses the session's seats link from.
    explicit CentralFileStocks(ISeatAddressBook *seats = nullptr, QObject *parent = nullptr);
    ~CentralFileStocks() override;

    void startHost() override;
    quint16 port() const override;
    bool createComplete(quint32 identity, quint64 size, QFile *file) override;
    void setHashes(quint32 identity, const std::array<unsigned char, 16> &md5,
                   const std::array<unsigned char, 32> &sha256) override;
    void closeAll() override;
    QObject *signaller() override { return this; }

    FileStockManager *manager() const { return m_manager.get(); }

signals:
    void fileError(uint identity);

private:
    std::unique_ptr<FileStockManager> m_manager;
    // Serves m_manager's stocks; stopped and deleted before the manager goes.
    std::unique_ptr<FileCompensationHostWorker> m_host;
};
