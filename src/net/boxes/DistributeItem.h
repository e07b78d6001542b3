#pragma once

#include "net/base/PairRing.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <QByteArray>

// One file of a running distribution as one seat receives it: the run of pieces reported so far,
// the pieces its reports say it holds, and the progress notes for the distribution's view.
struct DistributeItem
{
    int count = 0;   // pieces held within [first, last]
    int first = 0;
    int last = 0;
    int mark = 0;    // the highest count or progress told to the view
    PairRing progress{WireConst::PairRingCapacity};
    quint32 fileId = 0;
    int pieceTotal = 0;
    // Bit n - 1 (most significant bit of each byte first) set: the seat reported piece n held.
    QByteArray held;
};
