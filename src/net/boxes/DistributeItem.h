#pragma once

#include "net/base/PairRing.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

// One file of a running distribution as one seat receives it: the run of pieces reported so far
// and the progress notes for the distribution's view.
struct DistributeItem
{
    int count = 0;   // pieces held within [first, last]
    int first = 0;
    int last = 0;
    int mark = 0;    // the highest count or progress told to the view
    PairRing progress{WireConst::PairRingCapacity};
    quint32 fileId = 0;
    int pieceTotal = 0;
};
