#pragma once

#include <QString>

// The running activity of a kind (SeatHostWorker::vorelindKind) as the teacher's pages name it
// when it keeps another activity from starting: the tool tip of a greyed button. Empty for none.
QString runningActivityText(int kind);

// What keeps the activity of ownKind from starting while runningKind holds the link: empty while
// nothing runs or the activity runs itself (its button then stops it).
QString activityHeldBy(int runningKind, int ownKind);
