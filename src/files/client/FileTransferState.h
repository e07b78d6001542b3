#pragma once

#include <QString>
#include <QtGlobal>

#include <mutex>

// What one client transfer has reached: the link thread writes it, the worker publishes it in the
// GUI thread. Every access goes through the record's own mutex.
class FileTransferState
{
public:
    struct Values
    {
        QString name; // the host's stored name (upload) or the remote name (download)
        quint64 startPosition = 0;
        quint64 currentSize = 0;
        quint64 totalSize = 0;
        quint8 status = 0;
        QString md5Hex;
        QString sha256Hex;
    };

    Values snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }
    template <typename F>
    void update(F &&change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_values);
    }
    void reset() { update([](Values &v) { v = Values(); }); }
    quint8 status() const { return snapshot().status; }
    void setStatus(quint8 status) { update([status](Values &v) { v.status = status; }); }

private:
    mutable std::mutex m_mutex; // guards m_values
    Values m_values;
};
