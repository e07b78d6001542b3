#include "board/ink/PlayTimer.h"

QtPlayTimer::QtPlayTimer()
{
    m_timer.setSingleShot(false);
}

void QtPlayTimer::setTimeout(std::function<void()> timeout)
{
    QObject::disconnect(m_connection);
    m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(timeout));
}
