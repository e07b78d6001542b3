#pragma once

#include <QNetworkInterface>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sched.h>

// Moves the calling process (before it starts any thread) into a network namespace of its own,
// so a test may add interfaces without touching the namespace other tests share. Needs root, as
// the suite's runner has; false otherwise.
namespace PrivateNetns {

inline bool enter()
{
    return unshare(CLONE_NEWNET) == 0;
}

// Runs `ip ARGS...`; true on success.
inline bool ip(const QString &args)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A link set up reports its carrier a moment later, and the adapter scans list only working
// adapters; waits until the named one runs. true when it does within the time.
inline bool waitRunning(const QString &name, int timeoutMs = 5000)
{
    return QTest::qWaitFor(
        [&] {
            return QNetworkInterface::interfaceFromName(name).flags().testFlag(QNetworkInterface::IsRunning);
        },
        timeoutMs);
}

} // namespace PrivateNetns
