#include "core/SettingsFileGuard.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString lockPathOf(const QString &settingsFile)
{
    return settingsFile + QStringLiteral(".lock");
}

// What the lock's text says of its owner: "<pid>\n<program>\n<host>\n..." as Qt writes it.
// True when the owner cannot be alive: no process id, or a process of this host that is gone.
bool ownerGone(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return true;
    const QByteArray host = lines.value(2).trimmed();
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toLocal8Bit())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

bool SettingsFileGuard::releaseOrphanedLock(const QString &settingsFile)
{
    const QByteArray path = QFile::encodeName(lockPathOf(settingsFile));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A live writer holds the lock file open with a lock on it from just after creating it.
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        char buffer[512];
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), 0);
        const QByteArray text = n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
        if (ownerGone(text)) {
            removed = ::unlink(path.constData()) == 0;
            if (removed)
                qWarning().noquote() << "settings: took over a lock whose writer is gone"
                                     << (text.isEmpty() ? QStringLiteral("(empty)") : QString::fromLocal8Bit(text.left(64)).simplified());
        }
    }
    ::close(fd);
    return removed;
}

int SettingsFileGuard::removeStrayTemporaries(const QString &settingsFile)
{
    QLockFile lock(lockPathOf(settingsFile));
    if (!lock.tryLock(0))
        return 0;
    const QFileInfo settings(settingsFile);
    // Qt's temporary names: the file's name, a dot and six letters or digits.
    const QRegularExpression temporary(QStringLiteral("^") + QRegularExpression::escape(settings.fileName())
                                       + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    QDir folder = settings.dir();
    int removed = 0;
    for (const QString &name : folder.entryList({settings.fileName() + QStringLiteral(".??????")},
                                                QDir::Files | QDir::Hidden | QDir::System)) {
        if (!temporary.match(name).hasMatch())
            continue;
        if (folder.remove(name))
            ++removed;
    }
    lock.unlock();
    if (removed > 0)
        qWarning() << "settings: removed" << removed << "temporary files an interrupted save left";
    return removed;
}

void SettingsFileGuard::tidy(const QString &settingsFile)
{
    releaseOrphanedLock(settingsFile);
    removeStrayTemporaries(settingsFile);
}
