#include "files/stock/FileStockManager.h"

#include "files/stock/FileStock.h"

#include <QFile>

FileStockManager::FileStockManager(bool pieceBitmaps) : m_pieceBitmaps(pieceBitmaps)
{
}

FileStockManager::~FileStockManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qDeleteAll(m_stocks);
    m_stocks.clear();
}

FileStock *FileStockManager::create(quint32 identity, quint64 size, QFile *file)
{
    if (size > MaxSize)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stocks.contains(identity))
        return nullptr;
    auto *stock = new FileStock(identity, size, file, m_pieceBitmaps);
    m_stocks.insert(identity, stock);
    return stock;
}

FileStock *FileStockManager::find(quint32 identity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stocks.value(identity, nullptr);
}

FileStock *FileStockManager::acquire(quint32 identity, QFile &reader)
{
    FileStock *stock = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stock = m_stocks.value(identity, nullptr);
        if (!stock || stock->isClosing() || !m_permits.tryAcquire())
            return nullptr;
        ++stock->m_users;
    }
    // The user count keeps the stock alive outside the lock; the file is opened without it so
    // that other channels are not held up by the file system.
    if (reader.isOpen())
        reader.close();
    reader.setFileName(stock->filePath());
    // The server only reads: a handle of its own, so the owner's handle (read by the issuer or
    // written by the recorder) is never moved by another thread, and read-only, so a file the
    // central may not write is still served. Unbuffered: a seat serves pieces while its own
    // fetch or recorder is still writing the file, and a read-ahead buffer kept across a seek
    // would hand out the bytes a piece had before it arrived.
    bool readable = !reader.fileName().isEmpty()
                    && reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (readable && stock->size() > 0) {
        char first = 0;
        readable = reader.seek(0) && reader.read(&first, 1) == 1 && reader.seek(0);
    }
    if (!readable && reader.isOpen())
        reader.close();
    return stock;
}

bool FileStockManager::release(quint32 identity)
{
    FileStock *freed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FileStock *stock = m_stocks.value(identity, nullptr);
        if (!stock || stock->m_users <= 0)
            return false;
        --stock->m_users;
        m_permits.release();
        if (stock->m_users == 0 && stock->isClosing()) {
            m_stocks.remove(identity);
            freed = stock;
        }
    }
    delete freed;
    return true;
}

QList<quint32> FileStockManager::identities() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stocks.keys();
}

bool FileStockManager::hasOpenStock(quint32 identity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const FileStock *stock = m_stocks.value(identity, nullptr);
    return stock && !stock->isClosing();
}

bool FileStockManager::close(quint32 identity)
{
    FileStock *freed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FileStock *stock = m_stocks.value(identity, nullptr);
        if (!stock)
            return false;
        stock->m_closing.store(true, std::memory_order_release);
        if (stock->m_users == 0) {
            m_stocks.remove(identity);
            freed = stock;
        }
    }
    delete freed;
    return true;
}

void FileStockManager::closeAll()
{
    for (quint32 identity : identities())
        close(identity);
}

int FileStockManager::users(quint32 identity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const FileStock *stock = m_stocks.value(identity, nullptr);
    return stock ? stock->m_users : 0;
}
