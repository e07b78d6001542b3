#include "platform/SoundServer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where the client library reads its settings: the file PULSE_CLIENTCONFIG names, else the
// system's file and its drop-in folder and the user's file.
QStringList settingsFiles()
{
    const QString named = qEnvironmentVariable("PULSE_CLIENTCONFIG");
    if (!named.isEmpty())
        return {named};
    QStringList files{QStringLiteral("/etc/pulse/client.conf")};
    const QDir dropIns(QStringLiteral("/etc/pulse/client.conf.d"));
    for (const QString &name : dropIns.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable, QDir::Name))
        files << dropIns.filePath(name);
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    files << configHome + QStringLiteral("/pulse/client.conf") << QDir::homePath() + QStringLiteral("/.pulse/client.conf");
    return files;
}

bool namesServer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Settings files are a few lines long; a larger one is read no further.
    for (int lines = 0; lines < 1000 && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == "default-server" && !line.mid(eq + 1).trimmed().isEmpty())
            return true;
    }
    return false;
}

// A server listens there: the connection is taken, or its queue is full. Never waits.
bool answers(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (path.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    const bool listening = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return listening;
}

} // namespace

QStringList SoundServer::defaultSockets()
{
    QStringList sockets;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        sockets << QDir::cleanPath(runtime + QStringLiteral("/pulse/native"));
    sockets << QStringLiteral("/run/pulse/native");
    return sockets;
}

bool SoundServer::serverConfigured()
{
    for (const QString &file : settingsFiles()) {
        if (namesServer(file))
            return true;
    }
    return false;
}

bool SoundServer::preventAutospawn()
{
    // An empty value counts as none for the client library as well.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") || serverConfigured())
        return false;
    const QStringList sockets = defaultSockets();
    for (const QString &socket : sockets) {
        if (answers(socket))
            return false;
    }
    QByteArray servers;
    for (const QString &socket : sockets)
        servers += (servers.isEmpty() ? "unix:" : " unix:") + QFile::encodeName(socket);
    qputenv("PULSE_SERVER", servers);
    qDebug().noquote() << "sound server: none running, connections go to" << servers << "and start none";
    return true;
}
