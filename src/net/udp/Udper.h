#pragma once

#include "net/base/BoundedLog.h"
#include "net/udp/IUdper.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class IUdpObserver;
class QUdpSocket;

// A thin wrapper of one UDP socket that hands every datagram to its observer. Lives in the thread
// that creates it.
class Udper : public QObject, public IUdper
{
    Q_OBJECT

public:
    explicit Udper(IUdpObserver *observer, int tag = 0);
    ~Udper() override;

    bool open(const QString &address, quint16 port, bool reuse);
    void bind();
    // Joins or leaves on every interface that is up and can multicast, or on the default one.
    // Failures are not reported: a missing interface is simply not a member.
    void joinGroup(const QString &group, bool allInterfaces);
    void leaveGroup(const QString &group, bool allInterfaces);
    qint64 send(const uint8_t *data, int length, const QString &host, quint16 port);
    void close();
    // Waits at most `ms` until the socket can take a datagram; true when it can.
    bool waitWritable(int ms);
    // After bind: asks the kernel for a receive buffer of that many bytes (beyond the system's
    // limit where the process may) and returns what it granted, 0 when it could not be read.
    int setReceiveBuffer(int bytes);
    // After bind: the kernel's number for the socket, under which it counts the datagrams it
    // dropped for a full receive buffer (0 when not known).
    quint64 socketInode() const;
    // The datagrams the kernel dropped at the socket of that number, read from the process's
    // network namespace; -1 when the socket is not listed.
    static qint64 kernelDrops(quint64 inode);
    // The bytes waiting in that socket's receive queue (kernel accounting, more than the data);
    // -1 when the socket is not listed.
    static qint64 kernelQueued(quint64 inode);

    int tag() const override { return m_tag; }
    QString address() const override { return m_address; }
    quint16 port() const override { return m_port; }
    bool isOpen() const { return m_isOpen; }
    // Where lines about what senders sent go (borrowed; the wrapper's own log otherwise).
    void setLog(BoundedLog *log) { m_log = log ? log : &m_ownLog; }
    bool hasError() const { return m_hasError; }

private slots:
    void onReceive();

private:
    IUdpObserver *m_observer = nullptr;
    int m_tag = 0;
    QString m_address;
    quint16 m_port = 0;
    bool m_reuse = false;
    bool m_isOpen = false;
    bool m_hasError = false;
    std::unique_ptr<QUdpSocket> m_socket;
    // Socket thread: what a datagram is read into (made at the first), and the last sender seen
    // with its text.
    static constexpr int ScratchBytes = 65536;
    std::vector<uint8_t> m_scratch;
    QHostAddress m_lastSender;
    QString m_lastSenderText;
    BoundedLog m_ownLog;
    BoundedLog *m_log = &m_ownLog;
};
