#pragma once

// What every process that runs the program's composition needs before it has a second thread:
// the libraries Qt calls at start never fork a helper from it. Without a session bus the bus
// library would launch one (SessionBus), without a sound server the sound library would start one
// (SoundServer); a fork taken from a threaded process can leave the child stuck before it runs
// anything, and the caller (the GUI thread, the output list) waiting for it without a bound.
//
// The guards run by themselves before main() in every program that links the composition (the
// program and the multi-host test drivers alike), so no caller can forget them.
namespace ProcessGuards {
// Applies the guards once; later calls do nothing. True once they are applied.
bool apply();
bool applied();
} // namespace ProcessGuards
