#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/WireConst.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

inline QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

// A central's end of the link that the test drives by hand: every frame it receives is kept
// without its length prefix.
class FakeCentral : public QObject
{
public:
    FakeCentral()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                peer = s;
                pending.clear();
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }

    void read(QTcpSocket *s)
    {
        if (s != peer)
            return;
        pending += s->readAll();
        while (pending.size() >= 2) {
            const int n = (uchar(pending[0]) << 8) | uchar(pending[1]);
            if (pending.size() < 2 + n)
                break;
            frames << pending.mid(2, n);
            pending.remove(0, 2 + n);
        }
    }

    void sendRaw(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
    }

    void send(BasicCommand &command)
    {
        QVERIFY(command.write());
        QByteArray out(2, 0);
        out[0] = char(command.length >> 8);
        out[1] = char(command.length & 0xFF);
        out += QByteArray(reinterpret_cast<const char *>(command.data), command.length);
        sendRaw(out);
    }

    void grant(qint64 identity, quint8 row, quint8 column, quint8 seatFileKnown = 1)
    {
        LoginResultCommand result;
        result.head.type = WireConst::LoginResult;
        result.result = identity;
        result.position = SeatPosition(row, column);
        result.rowCount = 4;
        result.columnCount = 5;
        result.seatFileKnown = seatFileKnown;
        result.seatCount = 20;
        send(result);
    }

    QList<QByteArray> framesOfCode(quint32 code) const
    {
        QList<QByteArray> out;
        for (const QByteArray &f : frames)
            if (f.size() >= 4 && ((uchar(f[0]) << 24) | (uchar(f[1]) << 16) | (uchar(f[2]) << 8) | uchar(f[3])) == code)
                out << f;
        return out;
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray pending;
    QList<QByteArray> frames;
    int connections = 0;
};

