#pragma once

#include "net/link/ISeatAddressBook.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>

#include <algorithm>

// Stands in for the central session's control-link server (SeatHostWorker) where a test runs the
// file host alone: whether a session runs and which address each linked seat comes from.
class FakeSeatAddressBook : public ISeatAddressBook
{
public:
    bool isSessionRunning() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_running;
    }
    QString linkedAddress(int row, int column) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_running ? m_seats.value(qMakePair(row, column)) : QString();
    }
    bool isLinkedAddress(const QString &address) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_running && !address.isEmpty() && std::find(m_seats.cbegin(), m_seats.cend(), address) != m_seats.cend();
    }
    void setRunning(bool running)
    {
        QMutexLocker lock(&m_mutex);
        m_running = running;
    }
    void link(int row, int column, const QString &address)
    {
        QMutexLocker lock(&m_mutex);
        m_seats.insert(qMakePair(row, column), address);
    }

private:
    mutable QMutex m_mutex; // guards m_running and m_seats
    bool m_running = false;
    QMap<QPair<int, int>, QString> m_seats;
};
