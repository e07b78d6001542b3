#pragma once

#include "classroom/central/roster/ScreenReportPicture.h"
#include "net/link/LinkClock.h"

#include <QQuickImageProvider>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

// The seat tiles' screen reports for QML: "image://seatscreen/" + the tile's seat ("row_column")
// + "/" + the encoded path the tile holds. Only files of the file host's "Screen" folder are read.
// One thread of its own reads and decodes them, never the GUI thread, at the size the tile asks
// for (ScreenReportPicture), one seat's report at a time and the seats in turn (ScreenReportQueue):
// a seat whose reports keep coming, however costly each one is, holds up another seat's tile for at
// most its own turn. A decode gets a time budget; a tile that no longer wants its picture (its seat
// sent a newer one) and the application's last moments end a decode at once.
class ScreenReportImages : public QQuickAsyncImageProvider
{
public:
    // Far beyond what a seat's report takes, even on a busy machine.
    static constexpr int DecodeBudgetMs = 1000;
    // The file at `path` decoded into `bound`: ScreenReportPicture by default.
    using Decoder = std::function<QImage(const QString &path, const QSize &bound, QString *why,
                                         const ScreenReportPicture::KeepGoing &keepGoing)>;

    // `folder`: where the reports are; `clock`: the one the refusals are counted on (the
    // monotonic one by default).
    explicit ScreenReportImages(const QString &folder, int decodeBudgetMs = DecodeBudgetMs, Decoder decoder = {},
                                LinkClock clock = LinkClock());
    ~ScreenReportImages() override;

    // The id a tile asks for (what follows "image://seatscreen/").
    static QString imageId(int row, int column, const QString &path);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The queue and the flags the decoding thread and the engine's handles share.
    struct Shared;

private:
    void decodeInTurn();

    const QString m_folder;
    const int m_budgetMs;
    const Decoder m_decode;
    const LinkClock m_clock;
    // Held weakly by the handles given to the engine and by the quit connection, either of which
    // may outlive this provider.
    const std::shared_ptr<Shared> m_shared;
    // Started by the first ask (on the engine's loader thread), joined by the destructor.
    std::thread m_thread;
};
