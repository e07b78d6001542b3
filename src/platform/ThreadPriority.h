#pragma once

#include <string>
#include <vector>

// The scheduling priority of the calling thread. A thread whose work may wait (an encoder feeding
// other PCs) yields to the threads that must keep time on this PC (a player's reading and its sound
// output) by running a few steps lower; threads it starts afterwards inherit its priority. Lowering
// needs no privilege, and a lowered thread cannot be raised again without one.
namespace ThreadPriority {
// Lowers the calling thread by `steps` nice steps (1 to 19, held to the system's lowest priority).
// False when steps is out of range or the system refused.
bool lowerCurrentThread(int steps);
// The calling thread's nice value (-20 highest to 19 lowest).
int currentThreadNice();
// Lowers every other thread of this process whose name starts with one of the prefixes to `steps`
// nice steps below the calling thread (held to the lowest), never raising one that is lower
// already: a second call with the same steps changes nothing. The count of threads it lowered.
int lowerThreadsNamed(const std::vector<std::string> &prefixes, int steps);
// The same for the threads that draw the program's windows: Qt Quick's render threads and, on a PC
// without a graphics driver, the software rasterizer's workers. They exist once a window was
// shown; threads started later keep their own priority.
int lowerDrawingThreads(int steps);
} // namespace ThreadPriority
