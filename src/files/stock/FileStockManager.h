#pragma once

#include <QList>
#include <QMap>
#include <QSemaphore>
#include <QtGlobal>

#include <mutex>

class FileStock;
class QFile;

// The stocks of one side of a distribution round (the central's files, or a seat's receiving or
// failed files), and the ration of compensation channels that may read them at the same time:
// ten permits across all its stocks.
//
// Pointers handed out stay valid while the stock is in the map; a stock that is being closed
// stays until its last user (see acquire) releases it.
class FileStockManager
{
public:
    static constexpr int Permits = 10;
    // The largest file whose pieces can be numbered in 32 bits.
    static constexpr quint64 MaxSize = 0xFFFFFFFFull * 1280;

    // Without `pieceBitmaps` its stocks only count their pieces (a seat's failed files).
    explicit FileStockManager(bool pieceBitmaps = true);
    virtual ~FileStockManager();

    FileStockManager(const FileStockManager &) = delete;
    FileStockManager &operator=(const FileStockManager &) = delete;

    // A new stock (registered) for a file of `size` bytes whose handle the caller keeps open;
    // null when the identity is held already or the size cannot be numbered in pieces.
    FileStock *create(quint32 identity, quint64 size, QFile *file);
    FileStock *find(quint32 identity) const;

    // For a reader of the stock's file (a serving compensation channel): takes one permit
    // without waiting, opens `reader` read-only on the stock's file and checks through it that
    // its first byte can be read (closing `reader` again when not), and counts one user. The
    // stock is returned also when the check failed; the caller looks at reader.isOpen(). Null
    // (no permit taken) when the identity is unknown, the stock is closing, or no permit is free.
    FileStock *acquire(quint32 identity, QFile &reader);
    // Gives the permit of one user back; a closing stock whose last user this was is freed.
    // False when the stock is unknown or has no user.
    bool release(quint32 identity);

    QList<quint32> identities() const;
    // True when the identity is held and its stock is not closing: a reader may yet get it.
    bool hasOpenStock(quint32 identity) const;

    // End of a round: the stock is marked closing and freed at once when nobody reads it,
    // else at its last release. False when the identity is unknown.
    bool close(quint32 identity);
    void closeAll();

    // Users of a stock (0 when unknown), and permits free; for the owner's logs and tests.
    int users(quint32 identity) const;
    int availablePermits() const { return m_permits.available(); }

private:
    mutable std::mutex m_mutex; // guards m_stocks and every stock's user count
    QMap<quint32, FileStock *> m_stocks;
    QSemaphore m_permits{Permits};
    const bool m_pieceBitmaps;
};
