#pragma once

#include <QQuickImageProvider>
#include <QString>

// The seat tiles' screen reports for QML ("image://seatscreen/" + the encoded path the tile
// holds): read and decoded on the engine's loader threads, never on the GUI thread, at the size
// the tile asks for (ScreenReportPicture). Only files of the file host's "Screen" folder are read.
class ScreenReportImages : public QQuickImageProvider
{
public:
    // `folder`: where the reports are.
    explicit ScreenReportImages(const QString &folder);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    const QString m_folder;
};
