#include "files/receive/FileContentCheck.h"

#include <QCryptographicHash>
#include <QFile>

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
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    while (m_running.load()) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return;
        if (got == 0)
            break;
        md5.addData(chunk.constData(), int(got));
        sha256.addData(chunk.constData(), int(got));
    }
    if (!m_running.load())
        return;
    m_matches.store(md5.result() == m_md5 && sha256.result() == m_sha256);
}
