#include "classroom/central/distribution/CentralFileStocks.h"

#include "files/compensation/FileCompensationHostWorker.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/link/ISeatAddressBook.h"

#include <algorithm>

CentralFileStocks::CentralFileStocks(ISeatAddressBook *seats, QObject *parent)
    : QObject(parent),
      m_manager(std::make_unique<FileStockManager>()),
      m_host(std::make_unique<FileCompensationHostWorker>(QStringLiteral("0.0.0.0"), 0, m_manager.get()))
{
    if (seats)
        m_host->setPreferred(ISeatAddressBook::linkedSeatsFirst(seats));
    connect(m_host.get(), &FileCompensationHostWorker::fileError, this, &CentralFileStocks::fileError);
}

CentralFileStocks::~CentralFileStocks()
{
    m_host->stopHost();
    m_host.reset();
}

void CentralFileStocks::startHost()
{
    m_host->startHost(0);
}

quint16 CentralFileStocks::port() const
{
    return m_host->port();
}

bool CentralFileStocks::createComplete(quint32 identity, quint64 size, QFile *file)
{
    FileStock *stock = m_manager->create(identity, size, file);
    if (!stock)
        return false;
    stock->markComplete();
    return true;
}

void CentralFileStocks::setHashes(quint32 identity, const std::array<unsigned char, 16> &md5,
                                  const std::array<unsigned char, 32> &sha256)
{
    FileStock *stock = m_manager->find(identity);
    if (!stock)
        return;
    std::copy(md5.begin(), md5.end(), stock->md5.begin());
    std::copy(sha256.begin(), sha256.end(), stock->sha256.begin());
}

void CentralFileStocks::closeAll()
{
    m_manager->closeAll();
}
