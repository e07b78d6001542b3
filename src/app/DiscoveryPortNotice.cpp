#include "app/DiscoveryPortNotice.h"

#include "core/AppConst.h"
#include "core/Notice_Floating.h"
#include "net/udp/TransUdper.h"

#include <QMetaObject>

DiscoveryPortNotice::DiscoveryPortNotice(TransUdper *udper, Notice_Floating *notice, QObject *parent)
    : QObject(parent), m_udper(udper), m_notice(notice)
{
    connect(udper, &TransUdper::netErrorChanged, this, &DiscoveryPortNotice::check, Qt::QueuedConnection);
    // The worker may have failed before this object listened.
    QMetaObject::invokeMethod(this, &DiscoveryPortNotice::check, Qt::QueuedConnection);
}

QString DiscoveryPortNotice::title()
{
    return QStringLiteral("端口被占用");
}

QString DiscoveryPortNotice::text(quint16 port)
{
    return QStringLiteral("发现端口 %1 被其他程序占用：学生看不到本机的课堂，本机也找不到教师。"
                          "请关闭占用该端口的程序后重新启动。")
        .arg(port);
}

void DiscoveryPortNotice::check()
{
    if (!m_udper->netError()) {
        m_told = false;
        return;
    }
    if (m_told)
        return;
    m_told = true;
    m_notice->notice(title(), text(AppConst::multicastPort()), Notice_Floating::Error, 15000);
}
