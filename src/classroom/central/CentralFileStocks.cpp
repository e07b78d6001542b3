#include "classroom/central/CentralFileStocks.h"

#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"

#include <algorithm>

CentralFileStocks::CentralFileStocks(QObject *parent)
    : QObject(parent), m_manager(std::make_unique<FileStockManager>())
{
}

CentralFileStocks::~CentralFileStocks() = default;

void CentralFileStocks::startHost() {}

quint16 CentralFileStocks::port() const
{
    return 0;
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
