#include "net/base/AcceptTurns.h"

#include <QDebug>
#include <QTcpServer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

AcceptTurns::AcceptTurns(QTcpServer *server, Take take)
    : m_server(server), m_take(std::move(take)), m_ready(server->socketDescriptor(), QSocketNotifier::Read)
{
    // The framework's notifier stays off; this one takes the connections.
    m_server->pauseAccepting();
    QObject::connect(&m_ready, &QSocketNotifier::activated, &m_ready, [this] { acceptSome(); });
    m_rest.setSingleShot(true);
    QObject::connect(&m_rest, &QTimer::timeout, &m_ready, [this] { m_ready.setEnabled(true); });
}

AcceptTurns::~AcceptTurns()
{
    m_ready.setEnabled(false);
}

void AcceptTurns::acceptSome()
{
    const int listener = static_cast<int>(m_server->socketDescriptor());
    for (int taken = 0; taken < PerTurn && m_server->isListening(); ++taken) {
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) {
            m_take(descriptor);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection stays queued and would wake the loop at once again.
            qWarning() << "accept" << m_server->serverPort() << strerror(errno);
            m_ready.setEnabled(false);
            m_rest.start(RestMs);
            return;
        }
        // That connection is gone already (reset, aborted): take the next one.
    }
}
