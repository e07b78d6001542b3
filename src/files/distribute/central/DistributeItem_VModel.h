#pragma once

#include "core/PropertyMacro.h"

#include <QObject>

// One row of a seat's distribution progress: how much of one file of the round the seat holds.
// The round driver creates one per seat and file when a round begins and writes it each tick; the
// seat's tile keeps it until the next round begins. Every setter emits, also without a change.
class DistributeItem_VModel : public QObject
{
    Q_OBJECT
    // The seat has answered for this file at least once.
    KESTRANEL_PROPERTY(bool, reported, setReported)
    KESTRANEL_PROPERTY(uint, identity, setIdentity)
    // The file's piece count.
    KESTRANEL_PROPERTY(uint, totalCount, setTotalCount)
    // Pieces the seat holds.
    KESTRANEL_PROPERTY(uint, receivedCount, setReceivedCount)
    // The seat cannot store the file.
    KESTRANEL_PROPERTY(bool, receiveError, setReceiveError)
    // Copied from the file: its place in the round.
    KESTRANEL_PROPERTY(int, order, setOrder)
public:
    using QObject::QObject;

    // The seat said it holds every piece of a file that has pieces; a row never answered, failed
    // or of an empty file is not complete.
    bool complete() const
    {
        return m_reported && !m_receiveError && m_totalCount > 0 && m_receivedCount == m_totalCount;
    }
};
