#pragma once

#include "FakeSeatAddressBook.h"

#include "files/link/FtpHostWorker.h"

#include <QDir>
#include <QSignalSpy>
#include <QString>
#include <QtTest>

#include <memory>

// The central's file host on the loopback over a folder of the test, its published files in
// "FtpServer" and the seats' in "FileCollection", with a session running and seat (1, 1) linked
// from the loopback address (uploads into the published folder come from a linked address only).
struct LoopbackFileHost
{
    static QString local() { return QStringLiteral("127.0.0.1"); }

    explicit LoopbackFileHost(const QString &root)
        : published(root + QStringLiteral("/FtpServer")), collection(root + QStringLiteral("/FileCollection"))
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
        QSignalSpy launched(worker.get(), &FtpHostWorker::launched);
        worker->startHost(0);
        QVERIFY(launched.count() > 0 || launched.wait(5000));
        port = worker->port();
    }
    void stop() { worker->stopHost(); }

    QString published;
    QString collection;
    FakeSeatAddressBook seats;
    std::unique_ptr<FtpHostWorker> worker;
    quint16 port = 0;
};
