#pragma once

#include "FakeSeatAddressBook.h"

#include "files/link/FtpHostWorker.h"

#include <QDir>
#include <QString>
#include <QtTest>

#include <memory>

// The central's file host on the loopback over a folder of the test, its published files in
// "FtpServer" and the seats' in "FileCollection", with a session running and seat (1, 1) linked
// from the loopback address (uploads into the published folder come from a linked address only).
// With an upload batch the seats' uploads are open into that batch's folder; with a clock the
// host's links are supervised on it.
struct LoopbackFileHost
{
    static QString local() { return QStringLiteral("127.0.0.1"); }

    explicit LoopbackFileHost(const QString &root, qint64 uploadBatch = 0, LinkClock linkClock = LinkClock())
        : published(root + QStringLiteral("/FtpServer")), collection(root + QStringLiteral("/FileCollection")),
          batch(uploadBatch), clock(std::move(linkClock))
    {
        QDir().mkpath(published);
        QDir().mkpath(collection);
        seats.setRunning(true);
        seats.link(1, 1, local());
        start();
    }
    ~LoopbackFileHost() { worker->stopHost(); }
    void start()
    {
        worker = std::make_unique<FtpHostWorker>(local(), 0, published, collection, QStringLiteral("Seat_%1_%2"), &seats);
        if (clock)
            worker->setLinkClock(clock);
        worker->startHost(0);
        // The port is published (atomically) once the host listens; a spy on the host thread's
        // signal would be written from that thread.
        QTRY_VERIFY_WITH_TIMEOUT(worker->port() != 0, 5000);
        port = worker->port();
        if (batch != 0)
            worker->setUploadBatch(batch);
    }
    void stop() { worker->stopHost(); }

    QString published;
    QString collection;
    FakeSeatAddressBook seats;
    std::unique_ptr<FtpHostWorker> worker;
    quint16 port = 0;
    qint64 batch = 0;
    LinkClock clock;
};
