// A file host on its own for the independent client tests: starts FtpHostWorker on loopback over
// the folders given and takes the central's calls as lines on stdin.
//   file_host PUBLISHED_DIR COLLECTION_DIR
// stdin: session 0|1 | link ROW COL ADDRESS | batch N | register ROW COL | configure N |
//        restrict 0|1 | mark ROW COL 0|1 | restore | clear | claim PATH | release PATH |
//        quota BYTES_PER_SEAT RESERVE | advance MS (the host's clock jumps ahead) | quit
// stdout: "port N" once listening, "progress ID STATUS POSITION" per upload report,
//         "claim 0|1 USERS" and "ok" after each command.
#include "FakeSeatAddressBook.h"

#include "files/link/FtpHostWorker.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <memory>
#include <iostream>
#include <string>

namespace {

void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: file_host PUBLISHED_DIR COLLECTION_DIR\n", stderr);
        return 64;
    }
    FakeSeatAddressBook seats;
    // The host's clock: the process's own plus what "advance" added.
    const LinkClock monotonic = monotonicLinkClock();
    auto ahead = std::make_shared<std::atomic<qint64>>(0);
    FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                       QStringLiteral("Seat_%1_%2"), &seats);
    host.setLinkClock([monotonic, ahead]() { return monotonic() + ahead->load(); });
    QObject::connect(&host, &FtpHostWorker::launched, &app,
                     [](int, ushort port) { say(QStringLiteral("port %1").arg(port)); }, Qt::QueuedConnection);
    QObject::connect(&host, &FtpHostWorker::uploadProgressed, &app, [&host](uint id, char status, qlonglong position) {
        say(QStringLiteral("progress %1 %2 %3").arg(id).arg(int(quint8(status))).arg(position));
        // The collection's part: take the events off the ring.
        while (UploadEvent *event = host.events().pop())
            delete event;
    }, Qt::QueuedConnection);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&]() {
        std::string raw;
        if (!std::getline(std::cin, raw)) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        const QStringList words = QString::fromStdString(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString &verb = words.first();
        auto n = [&words](int i) { return i < words.size() ? words.at(i).toLongLong() : 0; };
        if (verb == QLatin1String("session")) {
            seats.setRunning(n(1) != 0);
        } else if (verb == QLatin1String("link")) {
            seats.link(int(n(1)), int(n(2)), words.value(3));
        } else if (verb == QLatin1String("batch")) {
            host.setUploadBatch(n(1));
        } else if (verb == QLatin1String("register")) {
            host.registerSeat(int(n(1)), int(n(2)));
        } else if (verb == QLatin1String("configure")) {
            host.configureSeats(n(1));
        } else if (verb == QLatin1String("restrict")) {
            host.restrictSeats(n(1) != 0);
        } else if (verb == QLatin1String("mark")) {
            host.markSeat(int(n(1)), int(n(2)), n(3) != 0);
        } else if (verb == QLatin1String("restore")) {
            host.restoreSeats();
        } else if (verb == QLatin1String("clear")) {
            host.clearSeats();
        } else if (verb == QLatin1String("claim")) {
            HostFileContext::Entry entry;
            const bool claimed = host.acquireFile(words.mid(1).join(QLatin1Char(' ')), entry);
            say(QStringLiteral("claim %1 %2").arg(claimed ? 1 : 0).arg(entry ? entry->users.load() : 0));
        } else if (verb == QLatin1String("release")) {
            host.releaseFile(words.mid(1).join(QLatin1Char(' ')));
        } else if (verb == QLatin1String("quota")) {
            host.setUploadQuota(n(1), n(2));
        } else if (verb == QLatin1String("advance")) {
            ahead->fetch_add(n(1));
        } else if (verb == QLatin1String("quit")) {
            app.quit();
        }
        say(QStringLiteral("ok"));
    });

    host.startHost(0);
    const int result = app.exec();
    host.stopHost();
    return result;
}
