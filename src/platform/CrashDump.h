#pragma once

// Writes a dump file into the working directory when the process dies of a fatal signal, then
// lets it die as it would have.
namespace CrashDump {
// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. The file name is
// copied; it is resolved against the working directory at the time of the crash.
void install(const char *fileName = "project.dmp");
} // namespace CrashDump
