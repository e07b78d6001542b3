#include "files/link/FileCommands.h"
#include "files/link/FtpHostWorker.h"
#include "net/wire/TransVerify.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

// The link supervision of a host connection, stepped with the host's own clock: a keep-alive after
// more than 10000 ms without sending, the link dropped after more than 20000 ms without receiving.
class tst_HostChannel : public QObject
{
    Q_OBJECT

private slots:
    void supervisionFollowsTheClock()
    {
        QTemporaryDir dir;
        auto clock = std::make_shared<std::atomic<qint64>>(0);
        FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, dir.filePath(QStringLiteral("FtpServer")),
                           dir.filePath(QStringLiteral("FileCollection")), QStringLiteral("Seat_%1_%2"));
        host.setLinkClock([clock]() { return clock->load(); });
        QSignalSpy launched(&host, &FtpHostWorker::launched);
        host.startHost(0);
        QVERIFY(launched.wait(10000));

        QTcpSocket client;
        client.connectToHost(QStringLiteral("127.0.0.1"), host.port());
        QVERIFY(client.waitForConnected(5000));

        // A request read and answered at t = 5000 marks both the receipt and the send.
        clock->store(5000);
        FileRequestCommand request(1, 41);
        const QByteArray challenge = QUuid::createUuid().toRfc4122();
        std::memcpy(request.challenge.data(), challenge.constData(), 16);
        TransVerify().sign(request.challenge.data(), request.tag.data());
        request.folder.setText(QStringLiteral("Team"));
        request.name.setText(QStringLiteral("missing"));
        QVERIFY(request.write());
        client.write(reinterpret_cast<const char *>(request.data), request.length);
        QVERIFY(readAtLeast(client, 7));
        QCOMPARE(client.read(7).toHex(), QByteArray("300500000029fd")); // finish 253

        // 20000 ms of silence is not yet too long; 20000 ms without sending asks for a keep-alive.
        clock->store(25000);
        QVERIFY(readAtLeast(client, 2));
        QCOMPARE(client.read(2).toHex(), QByteArray("0000"));
        QCOMPARE(client.state(), QAbstractSocket::ConnectedState);

        // One millisecond more and the host drops the link.
        clock->store(25001);
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 10000);
        host.stopHost();
    }

private:
    static bool readAtLeast(QTcpSocket &socket, qint64 n)
    {
        QElapsedTimer waited;
        waited.start();
        while (socket.bytesAvailable() < n && waited.elapsed() < 10000)
            socket.waitForReadyRead(100);
        return socket.bytesAvailable() >= n;
    }
};

QTEST_MAIN(tst_HostChannel)
#include "tst_HostChannel.moc"
