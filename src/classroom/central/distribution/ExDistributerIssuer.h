#pragma once

#include "classroom/central/distribution/IDistributeIssuer.h"

#include <memory>

class FileExDistributer;

// The driver's multicast issue over the real issuer thread.
class ExDistributerIssuer : public IDistributeIssuer
{
public:
    ExDistributerIssuer();
    ~ExDistributerIssuer() override;

    bool addFile(QFile *file, quint32 identity) override;
    bool setup(const QString &localAddress, const QString &group, quint16 port) override;
    void begin() override;
    bool proceed() override;
    void end() override;
    std::vector<PassFile> passFiles() const override;
    QObject *signaller() override;

    FileExDistributer *issuer() const { return m_issuer.get(); }

private:
    std::unique_ptr<FileExDistributer> m_issuer;
};
