#pragma once

#include <QByteArray>
#include <QStringList>

// The desktop's sound server. Qt lists the sound outputs through its client library, which, when it
// finds no server and the client settings allow it, starts one itself ("autospawn"): it forks a
// helper from this process, which by then runs many threads, and waits for it. A fork taken while
// another thread holds a lock the child needs before it can exec (the sanitizer's allocator, for
// one) leaves that child stuck for good, and with it every thread that waits for the sound
// service (the output list, then the GUI thread). A desktop session runs its sound server (or has
// it started on the first connection by the session manager), so starting one is never needed here.
namespace SoundServer {
// When the environment names no server (PULSE_SERVER), the client settings name none
// (default-server), and nothing answers on the places the client library looks by default, sets
// PULSE_SERVER to exactly those places: connections then fail at once instead of starting a
// server. A running or socket-started server answers there and is used as before. Call before
// the application object exists, while the process has one thread. Returns true when it set it.
bool preventAutospawn();

// The sockets the client library tries when nothing is configured: the user's
// ($XDG_RUNTIME_DIR/pulse/native) and the system-wide one.
QStringList defaultSockets();
// Whether one of the client settings files sets default-server.
bool serverConfigured();
} // namespace SoundServer
