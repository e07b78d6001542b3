#include "classroom/central/roster/ScreenReportRequest.h"

#include <QQuickImageProvider>

ScreenReportRequest::ScreenReportRequest(const QString &seat, const QString &path, const QSize &size)
    : seat(seat), path(path), size(size)
{
}

void ScreenReportRequest::attach(QQuickImageResponse *response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_response = response;
}

void ScreenReportRequest::detach(QQuickImageResponse *response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_response == response)
        m_response = nullptr;
}

void ScreenReportRequest::withdraw()
{
    m_withdrawn.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_answered)
        return;
    m_answered = true;
    m_why = QStringLiteral("withdrawn");
}

void ScreenReportRequest::answer(const QImage &image, const QString &why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_answered)
        return;
    m_answered = true;
    m_image = image;
    m_why = image.isNull() && why.isEmpty() ? QStringLiteral("no picture") : why;
    // Under the lock, so that the handle is not deleted meanwhile: from the decoding thread the
    // engine gets the signal queued, on its own thread.
    if (m_response)
        emit m_response->finished();
}

bool ScreenReportRequest::answered() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answered;
}

QImage ScreenReportRequest::image() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

QString ScreenReportRequest::why() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_why;
}
