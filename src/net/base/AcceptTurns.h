#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <functional>

class QTcpServer;

// Takes the connections of a listening server a few per turn of its thread's event loop. The
// framework's own accept loop takes them for as long as the kernel has any waiting, so a steady
// flood of connections kept the server's thread from everything else it had to do (stopping,
// ended connections, timers). Made once the server listens, in the server's thread; hands each
// accepted descriptor to `take` (the server's incomingConnection). It must be destroyed before
// the server closes its descriptor.
class AcceptTurns
{
public:
    using Take = std::function<void(qintptr descriptor)>;

    // Connections taken in one turn of the event loop.
    static constexpr int PerTurn = 16;
    // How long accepting rests when the process is out of descriptors or memory.
    static constexpr int RestMs = 100;

    AcceptTurns(QTcpServer *server, Take take);
    ~AcceptTurns();
    AcceptTurns(const AcceptTurns &) = delete;
    AcceptTurns &operator=(const AcceptTurns &) = delete;

private:
    void acceptSome();

    QTcpServer *m_server;
    Take m_take;
    QSocketNotifier m_ready;
    QTimer m_rest;
};
