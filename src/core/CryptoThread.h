#pragma once

// OpenSSL keeps some state for each thread that used it (its error queue, for one) and frees it
// as the thread exits, after QThread::wait() has already returned to whoever waited. A program
// that ends right then runs OpenSSL's cleanup while that thread still holds its state: the state
// is lost, or freed while the thread is still letting go of it. A worker thread that used OpenSSL
// therefore lets go of it itself, as the last step of its run().
class CryptoThread
{
public:
    // Frees the calling thread's OpenSSL state; harmless on a thread that holds none.
    static void release();

    // Releases when it goes out of scope: the first local of run().
    class Scope
    {
    public:
        Scope() = default;
        ~Scope() { release(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };
};
