#include "files/receive/FileContentCheck.h"

#include "core/FileDigests.h"

FileContentCheck::FileContentCheck(quint32 identity, const QString &path, const QByteArray &md5,
                                   const QByteArray &sha256, QObject *parent)
    : QThread(parent), m_identity(identity), m_path(path), m_md5(md5), m_sha256(sha256)
{
}

FileContentCheck::~FileContentCheck()
{
    cancel();
}

void FileContentCheck::cancel()
{
    m_running.store(false);
    join();
}

void FileContentCheck::join()
{
    wait();
    m_endMark.joined();
}

void FileContentCheck::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    QByteArray md5;
    QByteArray sha256;
    if (!FileDigests::ofFile(m_path, md5, sha256, &m_running) || !m_running.load())
        return;
    m_matches.store(md5 == m_md5 && sha256 == m_sha256);
}
