#pragma once

#include "platform/IWmicQuery.h"

// Serial numbers from the firmware tables the kernel exports (/sys/class/dmi/id), the disks'
// serials (/sys/block) and the installation's machine id (/etc/machine-id), which stands in for
// the processor id the fingerprint was designed around. Every path is read below a root, "/" for
// the machine itself, another folder for a test tree. The values are never logged: they identify
// the machine.
class WmicQuery : public IWmicQuery
{
public:
    explicit WmicQuery(const QString &root = QStringLiteral("/"));

    void initialize() override;
    void release() override;
    QStringList diskSerials() override;
    QString biosSerial() override;
    QString boardSerial() override;
    QString processorId() override;

private:
    QString readValue(const QString &relativePath) const;

    QString m_root;
    bool m_initialized = false;
};
