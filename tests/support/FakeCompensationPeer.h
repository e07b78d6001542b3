#pragma once

#include "net/wire/TransVerify.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

// A compensation service on 127.0.0.1 that speaks the link's bytes by hand (its own framing,
// decoding and encoding, none of the program's command classes) and serves one file from memory.
// It records every request it receives, and can be told to misbehave: hold some pieces only,
// answer the verify wrongly, send a piece one byte short, serve other bytes than the file's,
// drop the connection after some data, or keep a request open for ever (with or without
// keep-alives). Requests are served in batches: the peer waits until no request has come for
// batchQuietMs (or 5 are waiting), so that the number a client keeps in flight shows.
class FakeCompensationPeer
{
public:
    enum VerifyAnswer { Accept, WrongId, NoAnswer };
    enum Stall { Serve, StallWithKeepAlives, StallSilent };
    // How the data of each request is sent: in order, in descending order, every frame twice, or
    // with frames for pieces 0 and N + 3 in front.
    enum Order { InOrder, Reversed, Twice, OutsideFirst };

    struct Options
    {
        quint32 identity = 0;
        QByteArray content;
        QVector<bool> held;        // per piece from 1 (index 0 unused); empty: every piece
        VerifyAnswer verify = Accept;
        Stall stall = Serve;
        int batchQuietMs = 300;
        QSet<quint32> shortPieces; // served one byte short
        QSet<quint32> wrongPieces; // served with their bytes inverted
        int dropAfterData = -1;    // abort the connection after this many data frames
        int keepAliveEveryMs = 100;
        Order order = InOrder;
    };

    struct Request
    {
        quint8 type = 0;
        quint8 id = 0;
        quint32 identity = 0;
        quint32 base = 0;
        int singles = 0;
        int pointSets = 0;
        int sections = 0;
        int frameSize = 0;
        QVector<QPair<quint32, quint32>> ranges;
        int waitingOnArrival = 0; // requests received and not yet answered, this one included
    };

    explicit FakeCompensationPeer(const Options &options) : m_options(options)
    {
        m_thread = std::thread([this] { loop(); });
        while (m_port.load() == 0 && !m_failed.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeCompensationPeer()
    {
        m_stop = true;
        m_thread.join();
    }

    quint16 port() const { return m_port.load(); }
    int connections() const { return m_connections.load(); }
    int dataFrames() const { return m_dataFrames.load(); }
    QVector<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int maxWaiting() const
    {
        int most = 0;
        for (const Request &r : requests())
            most = std::max(most, r.waitingOnArrival);
        return most;
    }

    static quint32 pieceCount(qint64 size) { return quint32((size + 1279) / 1280); }

private:
    static quint32 u32(const uint8_t *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
    static quint16 u16(const uint8_t *p) { return quint16((p[0] << 8) | p[1]); }
    static void putU32(uint8_t *p, quint32 v)
    {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }
    static QByteArray frame(quint8 type, const QByteArray &body)
    {
        QByteArray f(2, 0);
        f[0] = char((type << 3) | ((body.size() >> 8) & 7));
        f[1] = char(body.size() & 0xFF);
        return f + body;
    }

    bool holds(quint32 piece) const
    {
        if (piece < 1 || piece > pieceCount(m_options.content.size()))
            return false;
        return m_options.held.isEmpty() || (int(piece) < m_options.held.size() && m_options.held[int(piece)]);
    }

    void loop()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_failed = true;
            return;
        }
        m_port = server.serverPort();
        while (!m_stop) {
            if (!server.waitForNewConnection(20))
                continue;
            QTcpSocket *socket = server.nextPendingConnection();
            ++m_connections;
            serve(*socket);
            socket->abort();
            delete socket;
        }
    }

    void serve(QTcpSocket &socket)
    {
        QByteArray in;
        bool verified = false;
        std::deque<Request> waiting;
        QElapsedTimer sinceRequest;
        QElapsedTimer sinceWrite;
        sinceRequest.start();
        sinceWrite.start();
        while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.waitForReadyRead(5) || socket.bytesAvailable() > 0)
                in += socket.readAll();
            while (in.size() >= 2) {
                const auto *h = reinterpret_cast<const uint8_t *>(in.constData());
                const int length = ((h[0] & 7) << 8) | h[1];
                if (in.size() < 2 + length)
                    break;
                const quint8 type = h[0] >> 3;
                const QByteArray f = in.left(2 + length);
                in.remove(0, 2 + length);
                const auto *b = reinterpret_cast<const uint8_t *>(f.constData()) + 2;
                if (type == 1 && length == 49) {
                    const bool good = TransVerify().verify(b + 1, b + 17);
                    if (m_options.verify == NoAnswer)
                        continue;
                    const quint8 id = (good && m_options.verify == Accept) ? b[0] : quint8(m_options.verify == WrongId ? b[0] + 1 : 0);
                    write(socket, frame(2, QByteArray(1, char(id))), sinceWrite);
                    verified = good && m_options.verify == Accept;
                } else if (verified && (type == 3 || type == 4)) {
                    Request r = decode(type, b, length);
                    r.waitingOnArrival = int(waiting.size()) + 1;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_requests.append(r);
                    }
                    waiting.push_back(r);
                    sinceRequest.restart();
                }
            }
            if (m_options.stall != Serve) {
                if (m_options.stall == StallWithKeepAlives && sinceWrite.elapsed() >= m_options.keepAliveEveryMs)
                    write(socket, QByteArray(2, 0), sinceWrite);
                continue;
            }
            if (!waiting.empty() && (waiting.size() >= 5 || sinceRequest.elapsed() >= m_options.batchQuietMs)) {
                while (!waiting.empty()) {
                    if (!answer(socket, waiting.front(), sinceWrite))
                        return;
                    waiting.pop_front();
                }
            }
        }
    }

    Request decode(quint8 type, const uint8_t *b, int length)
    {
        Request r;
        r.type = type;
        r.id = b[0];
        r.identity = u32(b + 1);
        r.frameSize = 2 + length;
        if (type == 3) {
            r.ranges.append({u32(b + 5), u32(b + 9)});
            return r;
        }
        r.base = u32(b + 5);
        int at = 9;
        QVector<QPair<quint32, quint32>> all;
        r.singles = u16(b + at);
        at += 2;
        for (int i = 0; i < r.singles; ++i, at += 2) {
            const quint32 p = r.base + u16(b + at) - 1;
            all.append({p, p});
        }
        r.pointSets = u16(b + at);
        at += 2;
        for (int i = 0; i < r.pointSets; ++i, at += 3) {
            const quint32 p = r.base + u16(b + at) - 1;
            all.append({p, p + b[at + 2] - 1});
        }
        r.sections = u16(b + at);
        at += 2;
        for (int i = 0; i < r.sections; ++i, at += 4)
            all.append({r.base + u16(b + at) - 1, r.base + u16(b + at + 2) - 1});
        std::sort(all.begin(), all.end());
        r.ranges = all;
        return r;
    }

    bool write(QTcpSocket &socket, const QByteArray &bytes, QElapsedTimer &sinceWrite)
    {
        socket.write(bytes);
        while (socket.bytesToWrite() > 256 * 1024 && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(50);
        sinceWrite.restart();
        return socket.state() == QAbstractSocket::ConnectedState;
    }

    // False when the connection was dropped on purpose.
    bool answer(QTcpSocket &socket, const Request &r, QElapsedTimer &sinceWrite)
    {
        struct Piece
        {
            quint32 number;
            bool last;
        };
        QVector<Piece> pieces;
        if (r.identity == m_options.identity) {
            for (int i = 0; i < r.ranges.size(); ++i) {
                for (quint32 x = r.ranges[i].first; x <= r.ranges[i].second && x >= 1; ++x) {
                    if (holds(x))
                        pieces.append({x, i == r.ranges.size() - 1 && x == r.ranges[i].second});
                }
            }
        }
        const bool lastSent = !pieces.isEmpty() && pieces.last().last;
        if (m_options.order == Reversed) {
            std::reverse(pieces.begin(), pieces.end());
        } else if (m_options.order == Twice) {
            QVector<Piece> twice;
            for (const Piece &p : pieces)
                twice << p << p;
            pieces = twice;
        } else if (m_options.order == OutsideFirst && !pieces.isEmpty()) {
            pieces.prepend({pieceCount(m_options.content.size()) + 3, false});
            pieces.prepend({0, false});
        }
        // One buffer for every data frame of the answer: files of 90 MB go through here.
        QByteArray data;
        for (const Piece &p : pieces) {
            const quint32 x = p.number;
            const qint64 at = x >= 1 ? qint64(x - 1) * 1280 : m_options.content.size();
            if (at < m_options.content.size())
                data.setRawData(m_options.content.constData() + at, int(std::min<qint64>(1280, m_options.content.size() - at)));
            else
                data = QByteArray(1280, 'x');
            if (m_options.shortPieces.contains(x))
                data.chop(1);
            if (m_options.wrongPieces.contains(x)) {
                data.detach();
                for (char &c : data)
                    c = char(~c);
            }
            QByteArray &f = m_frame;
            f.resize(2 + 5 + data.size());
            auto *h = reinterpret_cast<uint8_t *>(f.data());
            h[0] = uint8_t(((p.last ? 7 : 6) << 3) | (((5 + data.size()) >> 8) & 7));
            h[1] = uint8_t((5 + data.size()) & 0xFF);
            h[2] = r.id;
            putU32(h + 3, x);
            std::memcpy(h + 7, data.constData(), size_t(data.size()));
            write(socket, f, sinceWrite);
            const int sent = ++m_dataFrames;
            if (m_options.dropAfterData >= 0 && sent >= m_options.dropAfterData) {
                socket.disconnectFromHost();
                if (socket.state() != QAbstractSocket::UnconnectedState)
                    socket.waitForDisconnected(1000);
                return false;
            }
        }
        if (!lastSent)
            write(socket, frame(5, QByteArray(1, char(r.id))), sinceWrite);
        return true;
    }

    const Options m_options;
    QByteArray m_frame; // the serving thread's
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_dataFrames{0};
    mutable std::mutex m_mutex; // guards m_requests (a std::mutex, so that ThreadSanitizer sees it)
    QVector<Request> m_requests;
};
