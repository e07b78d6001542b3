#pragma once

#include <QQuickImageProvider>
#include <QString>

#include <atomic>
#include <memory>

// The seat tiles' screen reports for QML ("image://seatscreen/" + the encoded path the tile
// holds): read and decoded on the engine's loader thread, never on the GUI thread, at the size
// the tile asks for (ScreenReportPicture). Only files of the file host's "Screen" folder are read.
// That one thread loads every tile's picture, and the engine waits for it when the program quits:
// a decode gets a time budget, and the application's last moments end any decode at once.
class ScreenReportImages : public QQuickImageProvider
{
public:
    // Far beyond what a seat's report takes, even on a busy machine.
    static constexpr int DecodeBudgetMs = 1000;

    // `folder`: where the reports are.
    explicit ScreenReportImages(const QString &folder, int decodeBudgetMs = DecodeBudgetMs);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    const QString m_folder;
    const int m_budgetMs;
    // Set when the application is about to quit (from the GUI thread, read on the loader's).
    const std::shared_ptr<std::atomic<bool>> m_quitting = std::make_shared<std::atomic<bool>>(false);
};
