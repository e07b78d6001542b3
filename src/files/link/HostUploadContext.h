#pragma once

#include "files/link/FileLinkConst.h"

#include <QtGlobal>

#include <array>
#include <deque>
#include <mutex>
#include <set>

// Admission of uploads and the 10 x 10 seat tables that gate them. Connection threads admit,
// pause and release; the GUI thread sets the batch, registers seats and restricts them.
//
// Unrestricted, up to FileLink::ActiveUploadLimit uploads run at once and later ones wait in
// order. Restricted (an activity runs), one upload runs at a time, from a seat whose active
// cell is 1.
class HostUploadContext
{
public:
    using SeatTable = std::array<quint8, FileLink::SeatGridSide * FileLink::SeatGridSide>;

    bool admit(int channelId, int row, int column);
    // An admitted channel stops and goes to the front of the waiting queue.
    void pause(int channelId);
    // An admitted channel that is too slow gives its place to the waiting ones: it goes to the
    // back of the queue. false when none waits (it keeps its place).
    bool yield(int channelId);
    // Drops the channel's admission or its place in the queue.
    void release(int channelId);

    qint64 uploadBatch() const;
    void setUploadBatch(qint64 batch);
    bool isRestricted() const;
    quint8 activeCell(int row, int column) const;
    quint8 registeredCell(int row, int column) const;

    void registerSeat(int row, int column);
    // Batch and active table (copied from the registered table) for a starting session.
    void configureSeats(qint64 batch);
    void markSeat(int row, int column, bool pause);
    void restrictSeats(bool pauseRegistered);
    void restoreSeats();
    void clearSeats();

    int activeCount() const;
    int waitingCount() const;

    // The cell of a seat, row and column clamped to 0..10; -1 when either is 0 (no cell).
    static int cellOf(int row, int column);

private:
    bool seatMayUpload(int row, int column) const;

    mutable std::mutex m_mutex; // guards every field below
    qint64 m_batch = 0;
    bool m_restricted = false;
    SeatTable m_registered{};
    SeatTable m_active{};
    std::set<int> m_admitted;
    std::deque<int> m_waiting;
};
