#include "net/base/ThreadEndMark.h"

#include "core/CryptoThread.h"
#include "core/Sha256Crypto.h"
#include "net/wire/TransVerify.h"

#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <openssl/crypto.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

// Holds the thread up after run() has returned, where QThread::wait() has already let the waiter
// go but the thread has not yet freed what it keeps per thread, until the test opens the gate.
struct HeldExit
{
    QSemaphore *gate = nullptr;
    ~HeldExit()
    {
        if (gate)
            gate->acquire();
    }
};

class Worker : public QThread
{
public:
    explicit Worker(std::function<void()> body)
        : body(std::move(body))
    {
    }

    QSemaphore exitGate;
    std::atomic<long> tid{0};

protected:
    void run() override
    {
        thread_local HeldExit held;
        held.gate = &exitGate;
        tid.store(long(syscall(SYS_gettid)));
        body();
    }

private:
    std::function<void()> body;
};

bool taskGone(long tid)
{
    return !QDir(QStringLiteral("/proc/self/task/%1").arg(tid)).exists();
}

} // namespace

// A worker that checked the link key or hashed a file holds OpenSSL state of its own. The program
// can end, and OpenSSL clean up, as soon as wait() returned; whatever the thread still held then
// is lost, which LeakSanitizer reports when this test ends.
class tst_ThreadEndMark : public QObject
{
    Q_OBJECT

private slots:
    void workersLetGoOfOpenSslBeforeTheyAreJoined();
};

void tst_ThreadEndMark::workersLetGoOfOpenSslBeforeTheyAreJoined()
{
    ThreadEndMark mark;
    uint8_t tag[TransVerify::TagSize] = {};
    Worker linkWorker([&] {
        const ThreadEndMark::Scope endScope(mark);
        const uint8_t block[TransVerify::BlockSize] = {1, 2, 3};
        TransVerify(QByteArray("key of the test")).sign(block, tag);
    });
    unsigned char sha[32] = {};
    Worker hashWorker([&] {
        const CryptoThread::Scope cryptoScope;
        const std::atomic_bool going{true};
        Sha256Crypto().sha256Data(QByteArray(5000, 'x'), sha, &going);
    });
    linkWorker.start();
    hashWorker.start();
    QVERIFY(linkWorker.wait(10000));
    QVERIFY(hashWorker.wait(10000));
    mark.joined();

    // What the program's end does while the workers are still leaving.
    OPENSSL_cleanup();

    QVERIFY(std::any_of(tag, tag + sizeof tag, [](uint8_t b) { return b != 0; }));
    QVERIFY(std::any_of(sha, sha + sizeof sha, [](unsigned char b) { return b != 0; }));
    linkWorker.exitGate.release();
    hashWorker.exitGate.release();
    QTRY_VERIFY_WITH_TIMEOUT(taskGone(linkWorker.tid.load()) && taskGone(hashWorker.tid.load()), 10000);
}

QTEST_GUILESS_MAIN(tst_ThreadEndMark)
#include "tst_ThreadEndMark.moc"
