#include "platform/PowerControl.h"

#include <QDebug>
#include <QProcess>
#include <QSettings>

PowerControl::PowerControl(const QString &shutdownCommand, const QString &restartCommand)
    : m_shutdownCommand(shutdownCommand.trimmed()), m_restartCommand(restartCommand.trimmed())
{
}

PowerControl *PowerControl::fromSettings(const QString &settingsFile)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Power"));
    return new PowerControl(settings.value(QStringLiteral("ShutdownCommand")).toString(),
                            settings.value(QStringLiteral("RestartCommand")).toString());
}

bool PowerControl::exitWindows(bool reboot)
{
    const QString action = reboot ? QStringLiteral("restart") : QStringLiteral("shutdown");
    const QString command = reboot ? m_restartCommand : m_shutdownCommand;
    const bool recordOnly = command.isEmpty() || qEnvironmentVariableIsSet("KESTRANEL_POWER_RECORD_ONLY");
    bool ran = false;
    if (recordOnly) {
        qDebug() << "power request recorded:" << action;
    } else {
        QStringList words = QProcess::splitCommand(command);
        const QString program = words.isEmpty() ? QString() : words.takeFirst();
        ran = !program.isEmpty() && QProcess::startDetached(program, words);
        qDebug() << "power request" << action << (ran ? "started its command" : "could not start its command");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests << action;
    m_lastRan = ran;
    return false;
}

QStringList PowerControl::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool PowerControl::lastRan() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastRan;
}
