#pragma once

// Ends the process after main's own objects are gone (the application object included), without
// the exit-time teardown of the libraries it loaded. The sound system's plugin, a global object
// of Qt's, disconnects from the sound server at that teardown without holding the lock of the
// thread that serves the connection; on a busy PC the two threads then free and scan the same
// event list, and the process aborts on its way out. Nothing of the program's is left to that
// teardown: its files, databases and threads are closed and ended before main returns.
namespace ProcessExit {
// Flushes the C streams and ends the process with code. In a build with the leak checker, the
// check that would run at exit runs first, and its verdict ends the process as it would have.
[[noreturn]] void leave(int code);
} // namespace ProcessExit
