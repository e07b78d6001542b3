#pragma once

#include "platform/IPowerControl.h"

#include <QString>
#include <QStringList>

#include <mutex>

// Shutdown and restart through commands the administrator configures. Without a command for the
// action (the default), or whenever the environment sets KESTRANEL_POWER_RECORD_ONLY (every test
// does), the request is only recorded and logged: this program never powers a machine off unless
// it was explicitly set up to.
class PowerControl : public IPowerControl
{
public:
    // Commands are split like a command line and started without a shell.
    PowerControl(const QString &shutdownCommand = QString(), const QString &restartCommand = QString());
    // The commands of the section "Power" ("ShutdownCommand", "RestartCommand") of a settings file.
    static PowerControl *fromSettings(const QString &settingsFile);

    bool exitWindows(bool reboot) override;

    // Every request taken, as "shutdown" or "restart", in order; whether it ran a command or not.
    QStringList requests() const;
    // True when the last request ran its configured command.
    bool lastRan() const;

private:
    QString m_shutdownCommand;
    QString m_restartCommand;
    mutable std::mutex m_mutex; // guards m_requests and m_lastRan
    QStringList m_requests;
    bool m_lastRan = false;
};
