#include "platform/SessionBus.h"

#include <QByteArray>
#include <QDebug>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bus library uses the per-user socket only when it is a socket owned by this user; anything
// else there leaves it to autolaunch.
bool userBusExists()
{
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        return false;
    struct stat info;
    if (::stat((runtimeDir + "/bus").constData(), &info) != 0)
        return false;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

bool SessionBus::preventAutolaunch()
{
    // An empty value counts as none for the bus library as well.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || userBusExists())
        return false;
    // No transport is called "disabled": every connection attempt fails while parsing the address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qDebug() << "session bus: none in this session, connections to it stay off";
    return true;
}
