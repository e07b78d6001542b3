#include "platform/TerminationSignal.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pair the handler writes into (0) and the notifier reads from (1); -1 while nobody watches.
int g_wake[2] = {-1, -1};
struct sigaction g_former;

// Only what is safe in a signal handler: one byte into a socket that never blocks (a full socket
// already holds a wake-up).
extern "C" void onTerminate(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wake[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
    if (g_wake[0] >= 0) {
        qWarning() << "termination: another object watches SIGTERM already";
        return;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        qWarning() << "termination: no socket pair, SIGTERM ends the process at once:" << strerror(errno);
        return;
    }
    g_wake[0] = pair[0];
    g_wake[1] = pair[1];
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // A system call the signal lands in goes on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &g_former) != 0) {
        qWarning() << "termination: SIGTERM not taken over:" << strerror(errno);
        ::close(g_wake[0]);
        ::close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_wake[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::onWoken);
}

TerminationSignal::~TerminationSignal()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &g_former, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_wake[0]);
    ::close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
}

void TerminationSignal::onWoken()
{
    char bytes[64];
    while (::read(g_wake[1], bytes, sizeof bytes) > 0) {
    }
    qInfo() << "termination: SIGTERM, the program ends as it quits";
    emit requested();
}
