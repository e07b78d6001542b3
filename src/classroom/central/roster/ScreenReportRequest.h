#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <mutex>

class QQuickImageResponse;

// One tile's ask for its seat's screen report, from the engine's request to the answer. The tile
// loader's thread decodes it; the engine's handle on it (a QQuickImageResponse living on the
// engine's loader thread) is told once the answer is there, or gone first.
class ScreenReportRequest
{
public:
    // `seat`: the tile's place, whose reports take turns with other seats'; `path`: the report file.
    ScreenReportRequest(const QString &seat, const QString &path, const QSize &size);

    const QString seat;
    const QString path;
    const QSize size;

    // The engine's handle, told by answer(); detach before it is deleted.
    void attach(QQuickImageResponse *response);
    void detach(QQuickImageResponse *response);

    // The tile no longer wants the picture (its seat sent a newer one, or the engine ends): a decode
    // under way stops, and a later answer is dropped.
    void withdraw();
    bool withdrawn() const { return m_withdrawn.load(); }

    // The picture, or a null one with why it is not shown; only the first answer counts. The
    // attached handle's finished signal is emitted (from the calling thread).
    void answer(const QImage &image, const QString &why);
    bool answered() const;
    QImage image() const;
    QString why() const;

private:
    mutable std::mutex m_mutex; // guards m_response, m_answered, m_image and m_why
    QQuickImageResponse *m_response = nullptr;
    bool m_answered = false;
    QImage m_image;
    QString m_why;
    std::atomic<bool> m_withdrawn{false};
};
