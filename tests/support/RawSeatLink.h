#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/WireConst.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <vector>

#include <sys/socket.h>

// The seat control link on a plain socket, as a seat of this build writes it: two bytes of length
// before each command. For benches and tools that drive the central with many sockets of their own.
namespace RawSeatLink {

// The command with its length before it; empty when it does not write.
inline QByteArray framed(BasicCommand &command)
{
    if (!command.write())
        return QByteArray();
    QByteArray out;
    out.append(char((command.length >> 8) & 0xFF));
    out.append(char(command.length & 0xFF));
    out.append(reinterpret_cast<const char *>(command.data), command.length);
    return out;
}

// A login for the seat at row, column ((0, 0): any free seat).
inline QByteArray loginFrame(int row, int column, const QString &password = QString())
{
    LoginCommand login;
    login.password.setText(password);
    login.head.type = WireConst::Login;
    login.position = SeatPosition(quint8(row), quint8(column));
    login.mac.setText(QStringLiteral("00-1A-2B-3C-4D-%1").arg(row * 16 + column, 2, 16, QLatin1Char('0')));
    login.peerFilePort = 40001;
    login.version = 6;
    login.systemType = 1;
    return framed(login);
}

inline QByteArray keepAliveFrame()
{
    return QByteArray::fromHex("0008" "0000000000000000");
}

// The command code of a received frame.
inline quint32 codeOf(const QByteArray &frame)
{
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    return frame.size() >= 4 ? (quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]) : 0;
}

// Reads what arrived on `fd` without waiting into `buffer` and appends its whole frames to
// `frames`; false once the link ended (a reset, a connection turned away, ends it as a close does).
inline bool readFrames(int fd, QByteArray &buffer, std::vector<QByteArray> &frames)
{
    bool open = true;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            open = false;
            break;
        }
        if (n < 0)
            break;
        buffer.append(chunk, int(n));
    }
    while (buffer.size() >= 2) {
        const int length = (uchar(buffer[0]) << 8) | uchar(buffer[1]);
        if (buffer.size() < 2 + length)
            break;
        frames.push_back(buffer.mid(2, length));
        buffer.remove(0, 2 + length);
    }
    return open;
}

} // namespace RawSeatLink
