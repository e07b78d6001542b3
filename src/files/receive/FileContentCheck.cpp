#include "files/receive/FileContentCheck.h"

#include "files/stock/FileStock.h"

FileContentCheck::FileContentCheck(FileStock *stock, const QByteArray &md5, const QByteArray &sha256,
                                   QObject *parent)
    : QThread(parent), m_stock(stock), m_identity(stock ? stock->identity() : 0), m_md5(md5), m_sha256(sha256)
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
    if (!m_stock || !m_stock->digest().finish(*m_stock, md5, sha256, &m_running) || !m_running.load())
        return;
    m_matches.store(md5 == m_md5 && sha256 == m_sha256);
}
