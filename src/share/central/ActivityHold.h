#pragma once

#include <QString>

// The running activity of a kind (SeatHostWorker::vorelindKind) as the teacher's pages name it
// when it keeps another activity from starting: the tool tip of a greyed button. Empty for none.
QString runningActivityText(int kind);
