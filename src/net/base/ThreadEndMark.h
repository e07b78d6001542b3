#pragma once

#include "core/CryptoThread.h"

#include <mutex>

// Makes the end of a QThread's run() visible to the thread that waited for it. QThread::wait()
// synchronises through Qt's own locks, which ThreadSanitizer does not see in a Qt that was not
// built with it; without this mark every object the thread touched and the waiter then frees is
// reported as a race. The thread calls ended() as the last step of run(); whoever frees what
// run() used calls joined() after wait() returned true. A real lock hand-over, so it holds for
// any reader of the code as well.
class ThreadEndMark
{
public:
    void ended() { std::lock_guard<std::mutex> lock(mutex); }
    void joined() { std::lock_guard<std::mutex> lock(mutex); }

    // Marks the end when it goes out of scope: the first local of run(). The thread first lets go
    // of its OpenSSL state (see CryptoThread): these workers check the link key.
    class Scope
    {
    public:
        explicit Scope(ThreadEndMark &mark) : mark(mark) {}
        ~Scope()
        {
            CryptoThread::release();
            mark.ended();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ThreadEndMark &mark;
    };

private:
    std::mutex mutex;
};
