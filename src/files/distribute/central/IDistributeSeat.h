#pragma once

#include "net/wire/SeatPosition.h"

#include <QtGlobal>

class CallbackDirect;
class CallbackVorelind;
class ContextChannel;
class DistributeItem_VModel;

// A seat of the class roster as the central's distribution driver sees it, in the GUI thread:
// where it sits and whether it is linked now, the seat's queues that the driver posts to, what its
// link recorded, and its progress in the round, one row per file, which the seat keeps for its
// view. The classroom's seat tile implements it; a seat outlives every round it takes part in.
class IDistributeSeat
{
public:
    virtual ~IDistributeSeat() = default;

    virtual SeatPosition seatPosition() const = 0;
    virtual bool seatOnline() const = 0;

    // Posting a command to the seat: the round's stage and file attributes go to the queue that
    // keeps them and replays them at every login; the ask of a pass goes out now or not at all.
    virtual CallbackVorelind &roundQueue() = 0;
    virtual CallbackDirect &directQueue() = 0;
    // What the seat's link recorded of the pieces it holds (written by the link threads).
    virtual ContextChannel &linkContext() = 0;

    // The row of a file, null when the round has none for it.
    virtual DistributeItem_VModel *progressRow(quint32 identity) const = 0;
    // Takes the row; one that the file already had is deleted.
    virtual void insertProgressRow(quint32 identity, DistributeItem_VModel *row) = 0;
    // Deletes every row.
    virtual void clearProgressRows() = 0;
    // Tells the seat's view that its rows were replaced.
    virtual void progressRowsChanged() = 0;
    // The pieces of every file of the round, and those the seat holds of them.
    virtual void setProgressTotal(qlonglong pieces) = 0;
    virtual void setProgressReceived(qlonglong pieces) = 0;

    // The driver's current ask of this seat, kept beside the seat: the link the ask went out on
    // and how many asked files the seat has still to cover.
    int askLinkNumber = 0;
    int askOutstanding = 0;
};
