#include "platform/CrashDump.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

char g_fileName[256] = "project.dmp";
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void writeText(int fd, const char *text)
{
    ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

void writeNumber(int fd, long value)
{
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 22);
    if (negative)
        digits[n++] = '-';
    char out[24];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
    writeText(fd, out);
}

// Only async-signal-safe calls from here on: open, write, close, backtrace_symbols_fd (its
// library was loaded at install time), sigaction and raise.
void onFatalSignal(int signal, siginfo_t *info, void *)
{
    const int fd = ::open(g_fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeText(fd, "kestranel crash dump\nsignal ");
        writeNumber(fd, signal);
        writeText(fd, "\npid ");
        writeNumber(fd, static_cast<long>(::getpid()));
        writeText(fd, "\naddress ");
        writeNumber(fd, info ? static_cast<long>(reinterpret_cast<intptr_t>(info->si_addr)) : 0);
        writeText(fd, "\nbacktrace\n");
        void *frames[64];
        const int depth = backtrace(frames, 64);
        backtrace_symbols_fd(frames, depth, fd);
        ::close(fd);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

namespace CrashDump {

void install(const char *fileName)
{
    std::strncpy(g_fileName, fileName, sizeof(g_fileName) - 1);
    g_fileName[sizeof(g_fileName) - 1] = '\0';
    // backtrace() loads its unwinder on first use, which is not safe inside a handler.
    void *warmUp[1];
    backtrace(warmUp, 1);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

} // namespace CrashDump
