#pragma once

#include "files/distribute/MulticastPacer.h"
#include "files/distribute/central/IDistributeIssuer.h"

#include <memory>

class FileExDistributer;

// The driver's multicast issue over the real issuer thread, paced to what the seats keep up with.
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
    void passReported(int seats, double worstLoss) override;

    FileExDistributer *issuer() const { return m_issuer.get(); }

private:
    // Kept from round to round: the pace found once holds for the next rounds on the same LAN.
    MulticastPacer m_pacer;
    std::unique_ptr<FileExDistributer> m_issuer;
};
