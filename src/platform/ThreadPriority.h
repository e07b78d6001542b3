#pragma once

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
} // namespace ThreadPriority
