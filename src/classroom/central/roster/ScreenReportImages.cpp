#include "classroom/central/roster/ScreenReportImages.h"

#include "classroom/central/roster/ScreenReportQueue.h"
#include "net/base/BoundedLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct ScreenReportImages::Shared
{
    std::mutex mutex; // guards queue and started; the flags change under it too
    std::condition_variable wake;
    ScreenReportQueue queue;
    bool started = false;
    // The provider ends; the application is about to quit (from the GUI thread). Read by the decode.
    std::atomic<bool> stopping{false};
    std::atomic<bool> quitting{false};

    void stop(std::atomic<bool> &flag)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            flag.store(true);
        }
        wake.notify_all();
    }

    // Removes a waiting request (the engine no longer wants it).
    void remove(const ScreenReportQueue::Request &request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.remove(request);
    }
};

namespace {

// The engine's handle on one ask, living on the engine's loader thread. The engine deletes a handle
// only after its finished signal, so one it no longer wants is finished at once, whatever the
// decode of its picture does (the engine gives up its handles this way when it ends, too).
class ReportResponse : public QQuickImageResponse
{
public:
    ReportResponse(std::shared_ptr<ScreenReportRequest> request, std::weak_ptr<ScreenReportImages::Shared> shared)
        : m_request(std::move(request)), m_shared(std::move(shared))
    {
        m_request->attach(this);
    }
    ~ReportResponse() override { m_request->detach(this); }

    QQuickTextureFactory *textureFactory() const override
    {
        const QImage image = m_request->image();
        return image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image);
    }
    QString errorString() const override
    {
        return m_request->answered() && m_request->image().isNull() ? m_request->why() : QString();
    }
    void cancel() override
    {
        m_request->withdraw();
        if (const std::shared_ptr<ScreenReportImages::Shared> shared = m_shared.lock())
            shared->remove(m_request);
        emit finished();
    }

private:
    const std::shared_ptr<ScreenReportRequest> m_request;
    const std::weak_ptr<ScreenReportImages::Shared> m_shared;
};

QImage decodeFile(const QString &path, const QSize &bound, QString *why, const ScreenReportPicture::KeepGoing &keepGoing)
{
    return ScreenReportPicture::decode(ScreenReportPicture::readFile(path), bound, why, keepGoing);
}

} // namespace

ScreenReportImages::ScreenReportImages(const QString &folder, int decodeBudgetMs, Decoder decoder, LinkClock clock)
    : m_folder(QDir::cleanPath(folder)), m_budgetMs(decodeBudgetMs), m_decode(decoder ? decoder : decodeFile),
      m_clock(std::move(clock)), m_shared(std::make_shared<Shared>())
{
    // The engine goes after the event loop and waits for its loader thread without a bound.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [weak = std::weak_ptr<Shared>(m_shared)] {
            if (const std::shared_ptr<Shared> shared = weak.lock())
                shared->stop(shared->quitting);
        });
}

ScreenReportImages::~ScreenReportImages()
{
    m_shared->stop(m_shared->stopping);
    if (m_thread.joinable())
        m_thread.join();
    for (const ScreenReportQueue::Request &left : m_shared->queue.takeAll())
        left->answer(QImage(), QStringLiteral("picture loader ended"));
}

QString ScreenReportImages::imageId(int row, int column, const QString &path)
{
    return QStringLiteral("%1_%2/").arg(row).arg(column) + QString::fromUtf8(QUrl::toPercentEncoding(path));
}

QQuickImageResponse *ScreenReportImages::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const int slash = id.indexOf(QLatin1Char('/'));
    const QString seat = slash > 0 ? id.left(slash) : QString();
    const QString path =
        QDir::cleanPath(QDir::fromNativeSeparators(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8())));
    auto request = std::make_shared<ScreenReportRequest>(seat, path, requestedSize);
    auto *response = new ReportResponse(request, m_shared);
    // The engine takes a handle finished before it is returned as finished.
    if (seat.isEmpty() || m_folder.isEmpty() || !path.startsWith(m_folder + QLatin1Char('/'))) {
        request->answer(QImage(), QStringLiteral("not a report of the reports' folder"));
        return response;
    }
    ScreenReportQueue::Request replaced;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->stopping.load() || m_shared->quitting.load()) {
            request->answer(QImage(), QStringLiteral("picture loader ended"));
            return response;
        }
        replaced = m_shared->queue.put(request);
        if (!m_shared->started) {
            m_shared->started = true;
            m_thread = std::thread([this] { decodeInTurn(); });
        }
    }
    m_shared->wake.notify_one();
    if (replaced)
        replaced->answer(QImage(), QStringLiteral("replaced by the seat's newer report"));
    return response;
}

void ScreenReportImages::decodeInTurn()
{
    Shared &s = *m_shared;
    // A seat may send a report that is refused several times a second: a line for the first of a
    // seat's refusals, then a count (written within a second of being due, when the thread wakes).
    BoundedLog refusals(m_clock);
    struct Ending
    {
        BoundedLog &log;
        ~Ending() { log.flushAll(); }
    } ending{refusals};
    for (;;) {
        refusals.flush();
        ScreenReportQueue::Request request;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.wake.wait_for(lock, std::chrono::seconds(1),
                            [&s] { return s.stopping.load() || s.quitting.load() || s.queue.size() > 0; });
            if (s.stopping.load())
                return;
            if (s.quitting.load()) {
                // Nothing is queued once the application quits: what waits is dropped, the thread ends.
                const std::vector<ScreenReportQueue::Request> dropped = s.queue.takeAll();
                lock.unlock();
                for (const ScreenReportQueue::Request &left : dropped)
                    left->answer(QImage(), QStringLiteral("picture loader ended"));
                return;
            }
            request = s.queue.take();
        }
        if (!request)
            continue;
        const QDeadlineTimer deadline(m_budgetMs);
        const auto keepGoing = [&s, &request, &deadline] {
            return !s.stopping.load() && !s.quitting.load() && !request->withdrawn() && !deadline.hasExpired();
        };
        QString why;
        const QImage image = keepGoing() ? m_decode(request->path, request->size, &why, keepGoing) : QImage();
        if (image.isNull() && why.isEmpty())
            why = QStringLiteral("picture decode given up");
        if (image.isNull() && !request->withdrawn())
            refusals.write("screen report not shown", request->seat, request->path + QLatin1Char(' ') + why);
        request->answer(image, why);
    }
}
