#pragma once

#include "net/base/ThreadEndMark.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

class FileStock;

// Checks one received file on a thread of its own: completes the stock's digests (both in one
// pass, reading only what its writers did not digest in order) and says whether its MD5 and
// SHA-256 are the ones the central announced. A file counts as received only when they are.
class FileContentCheck : public QThread
{
    Q_OBJECT
public:
    // The stock must outlive the check (cancel it first).
    FileContentCheck(FileStock *stock, const QByteArray &md5, const QByteArray &sha256, QObject *parent = nullptr);
    ~FileContentCheck() override;

    quint32 identity() const { return m_identity; }
    // After `finished`: the file could be read whole and both digests match.
    bool matches() const { return m_matches.load(); }
    // Ends the hashing early (the result is then a mismatch) and waits for the thread.
    void cancel();
    // Waits for the thread to end.
    void join();

protected:
    void run() override;

private:
    FileStock *const m_stock;
    const quint32 m_identity;
    const QByteArray m_md5;
    const QByteArray m_sha256;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_matches{false};
    ThreadEndMark m_endMark;
};
