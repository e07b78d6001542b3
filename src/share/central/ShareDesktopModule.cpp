#include "share/central/ShareDesktopModule.h"

#include "classroom/central/roster/MemberPart.h"
#include "core/ConfigHelper.h"
#include "core/Notice_Floating.h"
#include "files/link/FtpHostWorker.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"
#include "classroom/central/session/ActivityHold.h"
#include "share/central/ScreenShareHelper.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamIdentity.h"

#include <QDebug>

ShareDesktopModule::ShareDesktopModule(SeatHostWorker *seatHost, FtpHostWorker *files, MemberPart *roster,
                                       QObject *parent)
    : QObject(parent), m_seatHost(seatHost), m_files(files), m_roster(roster)
{
    connect(m_seatHost, &SeatHostWorker::vorelindChanged, this, &ShareDesktopModule::heldByChanged);
    connect(this, &ShareDesktopModule::startedChanged, this, &ShareDesktopModule::heldByChanged);
}

ShareDesktopModule::~ShareDesktopModule()
{
    stop();
}

QString ShareDesktopModule::heldBy() const
{
    return m_started ? QString() : runningActivityText(m_seatHost->vorelindKind());
}

void ShareDesktopModule::start()
{
    if (m_started || !m_seatHost->isSessionRunning() || m_seatHost->vorelindKind() != 0)
        return;
    // The desktop is opened first: a screen that cannot be captured leaves the class as it was.
    if (!m_source.open()) {
        fail(QStringLiteral("无法截取桌面，同屏未开始"));
        return;
    }

    if (m_files)
        m_files->restrictSeats(true);
    const float factor = StreamBitrate::factorOf(ConfigHelper::BitrateInfoTypes::ScreenShare);
    m_seatHost->beginVorelind(WireConst::KindScreenShare);
    m_started = true;
    emit startedChanged();

    const quint32 ssrc = StreamIdentity::fresh();
    m_helper = std::make_unique<ScreenShareHelper>(m_seatHost, &m_rate, m_source.ring(), WireConst::MediaPayloadSize);
    m_source.startCapture(&m_rate, m_helper->stream().signal());
    if (!m_helper->start(m_localAddress, ssrc, m_roster->seatList(), 0, factor, m_source.width(), m_source.height(),
                         1)) {
        stop();
        fail(QStringLiteral("无法编码桌面画面，同屏未开始"));
    }
}

void ShareDesktopModule::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    // Every producer is gone before its ring is emptied: the capture thread first, then the
    // helper's encoder, then the pictures still queued.
    m_source.stopCapture();
    if (m_helper)
        m_helper->stop();
    m_helper.reset();
    m_source.close();
    m_seatHost->endVorelind();
    if (m_files)
        m_files->restoreSeats();
}

void ShareDesktopModule::fail(const QString &text)
{
    qWarning() << "screen share:" << text;
    if (m_notice)
        m_notice->notice(QStringLiteral("警告"), text, Notice_Floating::Error);
}
