#pragma once

// The desktop session's message bus. Qt connects to it from the GUI thread (the accessibility
// bridge as the first window is built; tray and menu code later) and waits for that connection
// without a bound. Where the session names no bus, the bus library starts one itself
// ("autolaunch"): it forks a helper from this process, which by then runs many threads, and reads
// the helper's answer until it closes its end. A fork taken while another thread holds a lock the
// child needs before it can exec (the sanitizer's allocator, for one) leaves that child stuck for
// good, and with it the launcher. A program on a desktop always finds its session's bus, so
// starting one is never needed here.
namespace SessionBus {
// When neither DBUS_SESSION_BUS_ADDRESS nor the per-user bus socket ($XDG_RUNTIME_DIR/bus) names a
// bus, sets DBUS_SESSION_BUS_ADDRESS to an address that fails at once, so that no connection
// starts a bus of its own. Call before the application object exists, while the process has one
// thread. Returns true when it set the address.
bool preventAutolaunch();
} // namespace SessionBus
