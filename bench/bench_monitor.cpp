// bench-libs: share classroom_central classroom_seat files history media net core platform Qt5::Gui
// Ten seats' desktops watched by the central at once, in one process on the loopback: each seat is
// the program's own sender (capture, encoder, store, sender, retransmission server), the central
// the program's own watch (a receive chain and a relay planner per seat). The seats' desktops are
// 1280 x 720 pictures that change at every capture, with a frame counter drawn in (ShareCounter),
// so that the central's pictures tell which capture they show. Three runs of the same length:
//   senders   the ten seats stream to a port nobody reads: the seats' own cost (the baseline)
//   watched   the ten seats watched by the central
//   loss      the same with 1 % of the datagrams to the central dropped (nftables; needs root in a
//             private network namespace: run it under scripts/netns.sh)
// At most five seats are shown in windows: the other five are shared with a seat each and hidden,
// so they stream to their groups and the central decodes five.
// Prints a table: process CPU in cores, the central's receive CPU (watched minus senders), the
// seat's CPU (capture with the drawing of its picture, encoder, sender), frames the central
// showed whole against those captured between the first and the last it showed, and the
// capture-to-central latency (median, p95).
//   bench_monitor [SECONDS per run, default 12]
#include "RunUntil.h"
#include "ShareCounter.h"
#include "TemporaryHome.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/Monitor_VModel.h"
#include "files/link/FtpHostWorker.h"
#include "media/capture/DesktopCapturer.h"
#include "net/link/ISeatClocker.h"
#include "net/link/SeatHostWorker.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "platform/IScreenGrabber.h"
#include "share/central/MonitorMasterModule.h"
#include "share/seat/MonitorSlaveModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int Seats = 10;
// Seats of the roster that only present a watched seat's desktop (never linked here).
constexpr int Presenters = 5;
constexpr int Width = 1280;
constexpr int Height = 720;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// When each counter value of one seat was captured (ms), 0 = not captured.
struct CaptureTimes
{
    std::array<std::atomic<qint64>, 65536> at{};
    void clear()
    {
        for (auto &t : at)
            t = 0;
    }
};

// A seat's desktop: a square sliding over a gradient, and the counter of the capture in its corner.
class CounterGrabber : public IScreenGrabber
{
public:
    CounterGrabber(CaptureTimes *times, int seat) : m_times(times), m_seat(seat) {}
    bool open() override
    {
        m_image = QImage(Width, Height, QImage::Format_RGB32);
        return true;
    }
    void close() override {}
    QRect monitor() const override { return QRect(0, 0, Width, Height); }
    const unsigned char *grab(int *stride) override
    {
        const quint16 counter = m_counter++;
        QPainter painter(&m_image);
        QLinearGradient gradient(0, 0, Width, Height);
        gradient.setColorAt(0, QColor::fromHsv((m_seat * 36) % 360, 120, 200));
        gradient.setColorAt(1, QColor::fromHsv((m_seat * 36 + 90) % 360, 160, 90));
        painter.fillRect(m_image.rect(), gradient);
        const int x = (counter * 12) % (Width - 160);
        painter.fillRect(QRect(x, Height / 2 - 80, 160, 160), Qt::white);
        ShareCounter::draw(painter, Width, Height, counter);
        painter.end();
        m_times->at[counter] = nowMs();
        if (stride)
            *stride = int(m_image.bytesPerLine());
        return m_image.constBits();
    }
    void setDrawCursor(bool) override {}
    bool hasChanged() override { return true; }

private:
    CaptureTimes *m_times;
    int m_seat;
    QImage m_image;
    quint16 m_counter = 1;
};

struct Clocker : ISeatClocker
{
    qint64 identity() override { return 1; }
    qint64 clockMSecs() override { return nowMs(); }
};

// One seat: its link (only the outbox is used), its sender and the capture times of its desktop.
struct Seat
{
    explicit Seat(int index) : link((1u << 16) | 6u, 0), sender(&link), index(index)
    {
        link.outbox().open();
        sender.setCapturerFactory([this] {
            return std::make_unique<DesktopCapturer>([this] { return std::make_unique<CounterGrabber>(&times, this->index); });
        });
        sender.reset(QStringLiteral("127.0.0.1"));
    }
    // The 121 the seat posted, once its retransmission server listens.
    std::unique_ptr<MonitorRequestCommand> request()
    {
        while (BasicCommand *command = link.outbox().take()) {
            if (auto *r = dynamic_cast<MonitorRequestCommand *>(command))
                return std::unique_ptr<MonitorRequestCommand>(r);
            delete command;
        }
        return nullptr;
    }
    SeatLinkWorker link;
    MonitorSlaveModule sender;
    CaptureTimes times;
    int index;
};

bool waitFor(const std::function<bool()> &done, int ms)
{
    return runUntil(done, ms, 2);
}

struct Result
{
    double cores = 0;
    int shown = 0;
    int captured = 0;
    qint64 median = -1;
    qint64 p95 = -1;
};

// What the central showed of each seat: counter values and their latencies.
struct Shown
{
    std::vector<std::vector<int>> counters = std::vector<std::vector<int>>(Seats);
    std::vector<qint64> latencies;
};

Result summarise(const std::vector<std::unique_ptr<Seat>> &seats, const Shown &shown, double cores)
{
    Result r;
    r.cores = cores;
    for (int i = 0; i < Seats; ++i) {
        std::vector<int> values = shown.counters[i];
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        if (values.empty())
            continue;
        r.shown += int(values.size());
        for (int v = values.front(); v <= values.back(); ++v)
            r.captured += seats[i]->times.at[v] != 0 ? 1 : 0;
    }
    std::vector<qint64> l = shown.latencies;
    std::sort(l.begin(), l.end());
    if (!l.empty()) {
        r.median = l[l.size() / 2];
        r.p95 = l[std::min(l.size() - 1, l.size() * 95 / 100)];
    }
    return r;
}

bool dropOnePercent(quint16 port, bool on)
{
    if (qEnvironmentVariable("KESTRANEL_NETNS") != QLatin1String("1"))
        return false;
    const QString rule = on ? QStringLiteral("add table inet bench; add chain inet bench in { type filter hook input priority 0; }; "
                                             "add rule inet bench in udp dport %1 numgen random mod 100 < 1 drop")
                                  .arg(port)
                            : QStringLiteral("delete table inet bench");
    QProcess nft;
    nft.start(QStringLiteral("nft"), {rule});
    return nft.waitForFinished(5000) && nft.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(4, atoi(argv[1])) : 12;
    rootDataInTemporaryHome();
    QTemporaryDir folder;

    Clocker clocker;
    SeatHostWorker seatHost((1u << 16) | 6u, 2u << 16);
    MemberPart roster(&seatHost);
    FtpHostWorker files(QStringLiteral("127.0.0.1"), 0, folder.path(), folder.path(), QStringLiteral("Seat_%1_%2"), &seatHost);
    QList<CentralSeat_VModel *> tiles;
    for (int i = 0; i < Seats + Presenters; ++i) {
        auto *tile = new CentralSeat_VModel;
        tile->setRow(1);
        tile->setColumn(i + 1);
        tile->vorelind().open();
        tile->state().open();
        tile->direct().open(1);
        tiles << tile;
    }
    roster.setSeats(tiles);
    TransUdper udper(true);
    udper.setWatchAdapters(false);
    udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 27531, 0, true);
    waitFor([&] { return udper.unicastPort() != 0; }, 5000);
    if (!seatHost.start(QStringLiteral("127.0.0.1"), 10, 10, &clocker, nullptr)) {
        std::fprintf(stderr, "bench_monitor: no session\n");
        return 1;
    }

    std::vector<std::unique_ptr<Seat>> seats;
    for (int i = 0; i < Seats; ++i)
        seats.push_back(std::make_unique<Seat>(i));

    Shown shown;
    bool measuring = false;
    for (int i = 0; i < Seats; ++i) {
        QObject::connect(tiles[i]->monitor(), &Monitor_VModel::receiveFrame, [&, i](int w, int h, const QByteArray &data) {
            if (!measuring)
                return;
            const int value = ShareCounter::readI420(w, h, reinterpret_cast<const uint8_t *>(data.constData()));
            if (value <= 0)
                return;
            const qint64 at = seats[i]->times.at[value];
            shown.counters[i].push_back(value);
            if (at > 0)
                shown.latencies.push_back(nowMs() - at);
        });
    }
    auto measure = [&] {
        waitFor([] { return false; }, 3000);
        shown = Shown();
        measuring = true;
        const double cpu0 = cpuSeconds();
        const qint64 wall0 = nowMs();
        waitFor([] { return false; }, seconds * 1000);
        const double cores = (cpuSeconds() - cpu0) / (double(nowMs() - wall0) / 1000.0);
        measuring = false;
        return summarise(seats, shown, cores);
    };

    // Senders alone, to a port nobody reads.
    QUdpSocket sink;
    sink.bind(QHostAddress(QHostAddress::LocalHost), 0);
    for (int i = 0; i < Seats; ++i) {
        MonitorStateCommand state;
        state.head.type = WireConst::MonitorState;
        state.head.number = quint32(100 + i);
        state.state = 0;
        state.port = quint16(WireConst::MediaPayloadSize);
        state.groupAddress = 0;
        state.bitrateFactor = 1.5f;
        seats[i]->sender.start(&state);
        std::unique_ptr<MonitorRequestCommand> asked;
        waitFor([&] { return (asked = seats[i]->request()) != nullptr; }, 5000);
        MonitorResponseCommand response;
        response.head.type = WireConst::MonitorResponse;
        response.head.number = state.head.number;
        response.streamId = quint32(1000 + i);
        response.port = sink.localPort();
        response.groupAddress = 0;
        seats[i]->sender.launch(&response, QStringLiteral("127.0.0.1"));
    }
    const Result alone = measure();
    for (auto &s : seats)
        s->sender.stop();

    // Watched by the central, as the tick hands the commands over. The new streams count from 1.
    for (auto &s : seats)
        s->times.clear();
    MonitorMasterModule module(QString(), &seatHost, &files, &udper, &roster);
    auto pump = [&] {
        for (int i = 0; i < Seats; ++i) {
            while (BasicCommand *command = tiles[i]->state().take()) {
                if (auto *state = dynamic_cast<MonitorStateCommand *>(command)) {
                    if (state->state < 0)
                        seats[i]->sender.stop();
                    else
                        seats[i]->sender.start(state);
                }
            }
            if (std::unique_ptr<MonitorRequestCommand> asked = seats[i]->request())
                module.toRequest(1, i + 1, asked.get());
            while (BasicCommand *command = tiles[i]->direct().take()) {
                std::unique_ptr<BasicCommand> owned(command);
                if (auto *response = dynamic_cast<MonitorResponseCommand *>(command))
                    seats[i]->sender.launch(response, QStringLiteral("127.0.0.1"));
            }
        }
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, pump);
    tick.start(10);
    // Five windows at most: a teacher watching ten shares five with a seat each and hides them
    // (they stream to their groups, the central no longer decodes them).
    auto watch = [&](int column) {
        const QString refusal = module.start(1, column);
        if (!refusal.isEmpty())
            std::fprintf(stderr, "bench_monitor: seat %d refused: %s\n", column, qPrintable(refusal));
        waitFor([&] { return tiles[column - 1]->monitor()->started(); }, 10000);
    };
    for (int column = 1; column <= Presenters; ++column) {
        watch(column);
        module.prepareShare(1, column);
        tiles[Seats + column - 1]->monitor()->setShareChecked(true);
        module.completeShare(1, column);
    }
    // One window stays open while the others are hidden.
    for (int column = 1; column < Presenters; ++column)
        module.hide(1, column);
    for (int column = Presenters + 1; column < Seats; ++column)
        watch(column);
    module.hide(1, Presenters);
    watch(Seats);
    std::fprintf(stderr, "bench_monitor: watched %d, displayed %d\n", module.count(), module.displayedCount());
    const Result watched = measure();
    const bool lossy = dropOnePercent(udper.unicastPort(), true);
    const Result loss = lossy ? measure() : Result();
    if (lossy)
        dropOnePercent(udper.unicastPort(), false);
    tick.stop();
    module.stop();
    pump();
    for (auto &s : seats)
        s->sender.stop();

    std::printf("bench_monitor: %d seats, %dx%d desktops changing at every capture, %d s per run\n", Seats, Width, Height, seconds);
    std::printf("%-9s %7s %12s %12s %16s %9s %9s\n", "run", "cores", "central CPU", "seat CPU", "frames whole", "median", "p95");
    auto row = [&](const char *name, const Result &r, bool central) {
        if (r.cores == 0) {
            std::printf("%-9s (not run: needs root in a private namespace, scripts/netns.sh)\n", name);
            return;
        }
        std::printf("%-9s %7.2f %12s %12.2f %8d/%-7d %6lld ms %6lld ms\n", name, r.cores,
                    central ? qPrintable(QString::number(r.cores - alone.cores, 'f', 2)) : "-", alone.cores / Seats,
                    r.shown, r.captured, static_cast<long long>(r.median), static_cast<long long>(r.p95));
    };
    row("senders", alone, false);
    row("watched", watched, true);
    row("loss 1%", loss, true);
    std::printf("goal: ten watched seats <= 1 core on the central; p95 <= 200 ms\n");
    std::fflush(stdout);
    seatHost.stop();
    seatHost.clearSeats();
    roster.clearSeats();
    udper.stop();
    return 0;
}
