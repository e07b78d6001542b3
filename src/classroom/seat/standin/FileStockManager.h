#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <optional>

// Stand-in for the file subsystem's store of files in a distribution until the seat receiver
// uses the real one: the same find, over entries that the stand-in receiver is handed. It has a
// name of its own so that its inline members never stand for those of the real class
// (files/stock/FileStockManager.h) in a program that links both.
class FileStockStandIn
{
public:
    struct Entry
    {
        QString path;
        quint32 pieceCount = 0;
        qint64 currentSize = 0;
    };

    std::optional<Entry> find(uint identity) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = entries.constFind(identity);
        if (it == entries.constEnd())
            return std::nullopt;
        return *it;
    }
    void put(uint identity, const Entry &entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.insert(identity, entry);
    }

private:
    mutable std::mutex mutex; // guards entries
    QMap<uint, Entry> entries;
};

using FileStockManager = FileStockStandIn;
