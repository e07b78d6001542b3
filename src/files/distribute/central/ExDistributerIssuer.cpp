#include "files/distribute/central/ExDistributerIssuer.h"

#include "files/distribute/FileExDistributer.h"

ExDistributerIssuer::ExDistributerIssuer() : m_issuer(std::make_unique<FileExDistributer>())
{
    m_issuer->setPacer(&m_pacer);
}

ExDistributerIssuer::~ExDistributerIssuer()
{
    m_issuer->end();
}

bool ExDistributerIssuer::addFile(QFile *file, quint32 identity)
{
    return m_issuer->addFile(file, identity);
}

bool ExDistributerIssuer::setup(const QString &localAddress, const QString &group, quint16 port)
{
    return m_issuer->setup(localAddress, group, port);
}

void ExDistributerIssuer::begin()
{
    m_pacer.beginRound();
    m_issuer->begin();
}

bool ExDistributerIssuer::proceed()
{
    return m_issuer->proceed();
}

void ExDistributerIssuer::end()
{
    m_issuer->end();
}

std::vector<IDistributeIssuer::PassFile> ExDistributerIssuer::passFiles() const
{
    std::vector<PassFile> files;
    const int first = m_issuer->passFirst();
    const int last = m_issuer->passLast();
    if (first < 0 || last < first)
        return files;
    for (int i = first; i <= last; ++i) {
        const FileExDistributer::FileEntry *entry = m_issuer->entryAt(i);
        if (!entry)
            continue;
        PassFile file;
        file.identity = entry->identity;
        file.first = entry->first;
        file.last = entry->last;
        file.failed = entry->failed;
        files.push_back(file);
    }
    return files;
}

QObject *ExDistributerIssuer::signaller()
{
    return m_issuer.get();
}

void ExDistributerIssuer::passReported(int seats, double worstLoss)
{
    m_pacer.passReported(seats, worstLoss);
}
