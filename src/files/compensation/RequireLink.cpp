#include "files/compensation/RequireLink.h"

#include "files/compensation/CompensationCommand.h"
#include "files/compensation/CompensationConst.h"
#include "files/compensation/CompensationDataCommand.h"
#include "files/compensation/CompensationFragmentCommand.h"
#include "files/compensation/CompensationSeriesCommand.h"
#include "files/compensation/CompensationVerifyCommand.h"
#include "files/stock/FileStock.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseRawData.h"
#include "net/wire/TransVerify.h"
#include "net/wire/TypeHeadData.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Compensation;

namespace {

constexpr int ReadBlock = 64 * 1024;
constexpr int MaxOutstanding = 5;
constexpr int ProgressEvery = 20000;

void sleepOneMs()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

RequireLink::RequireLink(const ParseRawData &parser, const RequireLimits &limits, LinkClock clock, QObject *parent)
    : QThread(parent), m_parser(parser), m_limits(limits), m_clock(clock ? std::move(clock) : monotonicLinkClock())
{
    m_received.allocate(InboundCapacity);
    m_requests.allocate(OutboundCapacity);
    connect(this, &RequireLink::dataSent, this, &RequireLink::onDataSent, Qt::QueuedConnection);
}

RequireLink::~RequireLink()
{
    stop();
}

QTcpSocket *RequireLink::connectTo(const QString &address, quint16 port, FileStock *stock)
{
    if (m_socket)
        return m_socket;
    m_address = address;
    m_port = port;
    m_stock = stock;
    m_parse = std::make_unique<ParseBuffer>(FrameLimit, CarryCapacity);
    m_socket = new QTcpSocket;
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::readyRead, this, &RequireLink::onReceive);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &RequireLink::onError);
    m_socket->connectToHost(address, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return m_socket;
}

bool RequireLink::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool RequireLink::sendVerify()
{
    if (!isConnected())
        return false;
    m_lastRead = m_lastWrite = m_lastAnswer = now();
    m_linkId = quint8(QRandomGenerator::global()->generate() % 255 + 1);
    CompensationVerifyCommand verify;
    verify.sign(m_linkId, TransVerify());
    if (!verify.write())
        return false;
    const qint64 written = m_socket->write(reinterpret_cast<const char *>(verify.buffer.data), verify.buffer.length);
    m_socket->flush();
    if (written != verify.buffer.length) {
        qDebug() << "write unfinished" << written << verify.buffer.length;
        return false;
    }
    m_lastWrite = now();
    return true;
}

bool RequireLink::keepAlive()
{
    const qint64 t = now();
    if (m_parseError) {
        qDebug() << "parsedError";
        return false;
    }
    if (t - m_lastRead > m_limits.overtimeMs) {
        qDebug() << "downloadLink overtime";
        return false;
    }
    if (!isConnected()) {
        qDebug() << "ConnectedState not";
        return false;
    }
    if (m_outstanding.load() > 0 && t - m_lastAnswer > m_limits.answerWaitMs) {
        qDebug() << "require answer overtime" << m_outstanding.load();
        return false;
    }
    if (t - m_lastWrite > m_limits.keepAliveMs) {
        static const char keepAliveFrame[2] = {0, 0};
        if (m_socket->write(keepAliveFrame, 2) == 2)
            m_socket->flush();
        m_lastWrite = t;
    }
    return true;
}

void RequireLink::stop()
{
    // The link's thread first writes what has arrived already, then ends.
    m_ending = true;
    wait();
    m_verified = false;
    dropSocket();
    m_received.clear();
    m_requests.clear();
    m_head.reset();
    m_parse.reset();
}

void RequireLink::dropSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
}

void RequireLink::onError(QAbstractSocket::SocketError)
{
}

void RequireLink::onReceive()
{
    if (!m_socket || !m_parse)
        return;
    m_lastRead = now();
    QByteArray bytes;
    while (m_socket && m_socket->bytesAvailable() > 0 && !m_parseError) {
        bytes.resize(ReadBlock);
        const qint64 n = m_socket->read(bytes.data(), ReadBlock);
        if (n <= 0)
            break;
        bool closeNow = false;
        const bool ok = m_parser.feed(*m_parse, reinterpret_cast<const uint8_t *>(bytes.constData()), int(n),
                                      [this, &closeNow](const uint8_t *frame, int length) {
            if (closeNow || m_parseError)
                return;
            const quint8 type = TypeHeadData::typeOf(frame[0]);
            if (type == KeepAlive)
                return;
            if (type == Connected) {
                if (m_verified || m_refused)
                    return;
                std::unique_ptr<CompensationCommand> answer = CompensationCommand::fromFrame(frame, length);
                if (!answer) {
                    qDebug() << "parse error";
                    m_parseError = true;
                    return;
                }
                if (answer->id == m_linkId) {
                    qDebug() << "RequireLink connected" << m_port;
                    m_lastAnswer = now();
                    m_verified = true;
                    start(QThread::InheritPriority);
                } else {
                    m_refused = true;
                    closeNow = true;
                }
                return;
            }
            if (type != End && type != Data && type != LastData)
                return;
            // Answers mean something only to a running fetch; before verification or after the
            // fetch ended nobody would take them off the ring.
            if (!m_verified || !isRunning())
                return;
            std::unique_ptr<CompensationCommand> command = CompensationCommand::fromFrame(frame, length);
            if (!command) {
                qDebug() << "parse error";
                m_parseError = true;
                return;
            }
            m_lastAnswer = now();
            CompensationCommand *item = command.release();
            // The link's thread takes one command per millisecond at the least while it runs.
            while (!m_received.push(item)) {
                if (!m_verified || !isRunning()) {
                    delete item;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        if (!ok) {
            qDebug() << "parse error";
            m_parseError = true;
        }
        if (closeNow) {
            m_socket->close();
            break;
        }
    }
}

void RequireLink::onDataSent()
{
    if (!isConnected())
        return;
    bool wrote = false;
    while (CompensationCommand *popped = m_requests.pop()) {
        std::unique_ptr<CompensationCommand> request(popped);
        const qint64 written = m_socket->write(reinterpret_cast<const char *>(request->buffer.data),
                                               request->buffer.length);
        if (written != request->buffer.length) {
            // A frame cut short leaves the stream unreadable: the next check ends the link.
            qDebug() << "write unfinished" << written << request->buffer.length;
            m_parseError = true;
            break;
        }
        wrote = true;
        m_lastWrite = m_lastAnswer = now();
    }
    if (wrote)
        m_socket->flush();
}

// ---- the link's thread ------------------------------------------------------------------------

void RequireLink::run()
{
    FileStock *stock = m_stock;
    if (!stock)
        return;
    m_pieceCount = stock->pieceCount();
    m_size = stock->size();
    m_marks = Marks();
    m_pending.clear();
    m_requestCount = 0;
    m_wrongLength = 0;
    m_unmatched = 0;

    quint64 first = 0;
    quint64 end = 0;
    const quint64 missing = findStretch(first, end);
    Marks &k = m_marks;
    k.end = end;
    k.cursor = missing ? missing : first;
    if (missing)
        stock->setFirstMissing(missing);
    k.contiguous = k.cursor;
    k.endMark = k.contiguous;
    k.storedPieces = FileStock::pieceCountOf(stock->receivedBytes());

    m_file.setFileName(stock->filePath());
    char probe = 0;
    if (!m_file.open(QIODevice::ReadWrite) || !m_file.seek(0) || m_file.read(&probe, 1) != 1) {
        qDebug() << "RequireLink file not open" << m_file.fileName();
        m_file.close();
        return;
    }

    // Only the tail from the cursor is missing: one series request covers it.
    if (k.cursor <= k.end) {
        const quint64 tail = (k.end - k.cursor) * PieceSize + quint64(FileStock::pieceLength(m_size, quint32(k.end)));
        if (stock->receivedBytes() + tail == m_size) {
            auto series = std::make_unique<CompensationSeriesCommand>(nextRequestId(), stock->identity(),
                                                                      quint32(k.cursor), quint32(k.end));
            sendRequest(std::move(series), {FilePieceRange{k.cursor, k.end}});
            k.cursor = k.end + 1;
        }
    }

    while (m_verified && (k.cursor <= k.end || !m_pending.empty())) {
        while (m_verified && !m_ending && int(m_pending.size()) < MaxOutstanding && k.cursor <= k.end) {
            if (!buildFragment())
                break;
        }
        if (m_pending.empty())
            break;
        if (!consume(m_pending.front()))
            break;
        m_pending.pop_front();
        m_outstanding = int(m_pending.size());
    }

    quint64 firstMissing = k.contiguous;
    if (k.firstUnstored)
        firstMissing = std::min(firstMissing, k.firstUnstored);
    stock->setFirstMissing(firstMissing);
    if (k.lastStored == k.end)
        stock->setEndMarker(std::max(k.endMark, k.lastUnstored));
    if (!stock->saveProgress())
        qDebug() << "RequireLink progress not saved" << stock->identity();
    m_file.close();
    m_outstanding = 0;
    if (m_wrongLength > 0)
        qDebug() << "RequireLink pieces of a wrong length" << m_wrongLength;
    if (m_unmatched > 0)
        qDebug() << "RequireLink answers outside the request" << m_unmatched;
}

quint64 RequireLink::findStretch(quint64 &first, quint64 &end)
{
    FileStock *stock = m_stock;
    const quint64 n = m_pieceCount;
    first = std::max<quint64>(stock->firstMissing(), 1);
    end = std::min<quint64>(stock->endMarker(), n);
    quint64 piece = first;
    while (piece <= end && stock->testBit(quint32(piece)))
        ++piece;
    if (piece <= end)
        return piece;
    if (stock->isComplete())
        return 0;
    // The markers say nothing is missing, yet the file is short: look at the whole file again
    // rather than ask for nothing for ever.
    for (piece = 1; piece <= n; ++piece) {
        if (!stock->testBit(quint32(piece))) {
            qDebug() << "RequireLink stretch widened" << stock->identity() << first << end << piece;
            first = piece;
            end = n;
            return piece;
        }
    }
    return 0;
}

quint8 RequireLink::nextRequestId()
{
    ++m_requestCount;
    return quint8((quint32(m_linkId) + m_requestCount) % 256);
}

bool RequireLink::sendRequest(std::unique_ptr<CompensationCommand> command, QVector<FilePieceRange> ranges)
{
    const quint8 id = command->id;
    if (!command->write()) {
        qDebug() << "RequireLink request not encoded" << command->type();
        return false;
    }
    CompensationCommand *item = command.release();
    while (!m_requests.push(item)) {
        if (!m_verified || m_ending) {
            delete item;
            return false;
        }
        sleepOneMs();
    }
    m_pending.push_back(Request{id, std::move(ranges)});
    m_outstanding = int(m_pending.size());
    emit dataSent();
    return true;
}

bool RequireLink::buildFragment()
{
    Marks &k = m_marks;
    FileStock *stock = m_stock;
    auto request = std::make_unique<CompensationFragmentCommand>(nextRequestId(), stock->identity());
    QVector<FilePieceRange> ranges;
    auto addRun = [&](quint64 first, quint64 last) {
        request->addRun(quint32(first), quint32(last));
        ranges.append(FilePieceRange{first, last});
    };
    quint64 base = 0;
    quint64 runFirst = 0; // 0: no run open
    quint64 piece = k.cursor;
    for (;; ++piece) {
        if (piece > k.end) {
            if (runFirst) {
                // An open run at the end may reach past what one request can name.
                if (piece - 1 - base >= MaxOffset) {
                    addRun(runFirst, base + MaxOffset - 1);
                    k.cursor = base + MaxOffset;
                    break;
                }
                addRun(runFirst, piece - 1);
            }
            k.cursor = k.end + 1;
            break;
        }
        const bool missing = !stock->testBit(quint32(piece));
        if (missing) {
            if (runFirst)
                continue;
            if (!base) {
                base = piece;
            } else if (piece - base >= MaxOffset) {
                k.cursor = piece;
                break;
            }
            runFirst = piece;
            continue;
        }
        if (!runFirst)
            continue;
        const quint64 runLast = piece - 1;
        if (runLast - base >= MaxOffset) {
            addRun(runFirst, base + MaxOffset - 1);
            k.cursor = base + MaxOffset;
            break;
        }
        addRun(runFirst, runLast);
        runFirst = 0;
        if (request->encodedSize() >= FragmentCloseSize) {
            k.cursor = piece;
            break;
        }
    }
    return sendRequest(std::move(request), std::move(ranges));
}

quint64 RequireLink::firstOfNextRequest() const
{
    for (size_t i = 1; i < m_pending.size(); ++i) {
        if (!m_pending[i].ranges.isEmpty())
            return m_pending[i].ranges.first().first;
    }
    return 0;
}

bool RequireLink::consume(const Request &request)
{
    Marks &k = m_marks;
    const QVector<FilePieceRange> &ranges = request.ranges;
    int index = -1;
    quint64 expected = 0; // P; 0 once the request's ranges are used up
    quint64 rangeLast = 0; // Q
    auto takeRange = [&]() {
        ++index;
        if (index < ranges.size()) {
            expected = ranges[index].first;
            rangeLast = ranges[index].last;
            return true;
        }
        expected = rangeLast = 0;
        return false;
    };
    auto discard = [&]() {
        // A conforming peer serves each request's ranges in ascending order; anything else is
        // dropped so that it cannot hold the ring's head for ever.
        ++m_unmatched;
        m_head.reset();
    };
    takeRange();

    while (m_verified) {
        if (!m_head) {
            m_head.reset(m_received.pop());
            if (!m_head) {
                if (m_ending)
                    return false;
                sleepOneMs();
                continue;
            }
        }
        if (m_head->type() == End) {
            const bool finished = m_head->id == request.id;
            m_head.reset();
            if (finished)
                return true;
            continue;
        }
        const auto &data = static_cast<const CompensationDataCommand &>(*m_head);
        const quint64 x = data.piece;
        const bool last = data.isLast();
        if (expected == 0) {
            discard();
            continue;
        }
        if (x == expected && k.contiguous == expected) {
            store(data);
            m_head.reset();
            if (expected < rangeLast) {
                ++expected;
                k.contiguous = expected;
                k.endMark = std::max(k.endMark, expected);
            } else if (index + 1 < ranges.size()) {
                takeRange();
                k.contiguous = expected;
                k.endMark = std::max(k.endMark, k.contiguous);
            } else {
                const quint64 next = firstOfNextRequest();
                if (next) {
                    k.contiguous = next;
                    k.endMark = std::max(k.endMark, next);
                } else {
                    k.contiguous = k.endMark = m_pieceCount + 1;
                }
                return true;
            }
            if (last)
                return true;
        } else if (x > rangeLast) {
            if (index + 1 >= ranges.size()) {
                discard();
                continue;
            }
            // The rest of this range was not served; the command belongs to a later range.
            k.endMark = rangeLast;
            takeRange();
        } else if (x == expected) {
            store(data);
            m_head.reset();
            if (expected < rangeLast) {
                ++expected;
                k.endMark = expected;
            } else if (index + 1 < ranges.size()) {
                k.endMark = ranges[index + 1].first;
                takeRange();
            } else {
                const quint64 next = firstOfNextRequest();
                if (next)
                    k.endMark = next;
                return true;
            }
            if (last)
                return true;
        } else if (x > expected) {
            // The pieces before x were not served.
            store(data);
            m_head.reset();
            k.endMark = x - 1;
            expected = x + 1;
            if (last)
                return true;
        } else {
            discard();
        }
    }
    return false;
}

bool RequireLink::store(const CompensationDataCommand &data)
{
    Marks &k = m_marks;
    FileStock *stock = m_stock;
    const quint64 x = data.piece;
    k.lastStored = x;
    const int expectedLength = x >= 1 && x <= m_pieceCount ? FileStock::pieceLength(m_size, quint32(x)) : 0;
    if (expectedLength == 0 || data.dataLength != expectedLength) {
        if (m_wrongLength++ == 0)
            qDebug() << "RequireLink data length wrong" << x << data.dataLength << expectedLength;
        noteUnstored(x);
        return false;
    }
    if (stock->testBit(quint32(x)))
        return true;
    if (!m_file.isOpen() || !m_file.seek(qint64(FileStock::pieceOffset(quint32(x))))) {
        noteUnstored(x);
        return false;
    }
    const char *bytes = reinterpret_cast<const char *>(data.payload());
    qint64 done = 0;
    while (done < expectedLength) {
        const qint64 w = m_file.write(bytes + done, expectedLength - done);
        if (w <= 0)
            break;
        if (w < expectedLength - done)
            qDebug() << "writeLen Require warn" << w << expectedLength - done;
        done += w;
    }
    if (done < expectedLength || !m_file.flush()) {
        noteUnstored(x);
        return false;
    }
    if (stock->setBit(quint32(x))) {
        stock->addReceivedBytes(quint64(expectedLength));
        stock->digest().pieceWritten(*stock, quint32(x), bytes, expectedLength, DigestReadBackPieces);
    }
    ++k.storedPieces;
    if (++k.sinceProgress >= ProgressEvery) {
        k.sinceProgress = 0;
        // The whole file is reported by the worker once its hashes are checked.
        if (!stock->isComplete())
            emit progress(stock->identity(), k.storedPieces, qlonglong(stock->receivedBytes()));
    }
    return true;
}

void RequireLink::noteUnstored(quint64 piece)
{
    if (piece < 1 || piece > m_pieceCount)
        return;
    Marks &k = m_marks;
    k.firstUnstored = k.firstUnstored ? std::min(k.firstUnstored, piece) : piece;
    k.lastUnstored = std::max(k.lastUnstored, piece);
}
