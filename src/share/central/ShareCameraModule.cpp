#include "share/central/ShareCameraModule.h"

#include "classroom/central/roster/MemberPart.h"
#include "core/ConfigHelper.h"
#include "files/link/FtpHostWorker.h"
#include "net/base/WorkSignal.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"
#include "share/central/ScreenShareHelper.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamIdentity.h"

ShareCameraModule::ShareCameraModule(SeatHostWorker *seatHost, FtpHostWorker *files, MemberPart *roster,
                                     QObject *parent)
    : QObject(parent), m_seatHost(seatHost), m_files(files), m_roster(roster)
{
}

ShareCameraModule::~ShareCameraModule()
{
    stop();
}

bool ShareCameraModule::start(int width, int height)
{
    if (m_started || !m_seatHost->isSessionRunning() || m_seatHost->vorelindKind() != 0
        || RawVideoFrame::i420Size(width, height) == 0)
        return false;
    if (m_files)
        m_files->restrictSeats(true);
    m_rawRing.allocate(RawRingSlots);
    const float factor = StreamBitrate::factorOf(ConfigHelper::BitrateInfoTypes::CameraShare);
    m_seatHost->beginVorelind(WireConst::KindScreenShare);
    m_started = true;
    m_width = width;
    m_height = height;
    emit startedChanged();
    m_helper = std::make_unique<ScreenShareHelper>(m_seatHost, &m_rate, &m_rawRing, WireConst::MediaPayloadSize);
    if (!m_helper->start(m_localAddress, StreamIdentity::fresh(), m_roster->seatList(), 0, factor, width, height,
                         m_seatHost->vorelindNumber())) {
        stop();
        return false;
    }
    return true;
}

bool ShareCameraModule::queuePicture(std::unique_ptr<RawVideoFrame> &picture)
{
    ScreenShareHelper *helper = m_helper.get();
    if (!m_started || !helper || !picture || picture->width != m_width || picture->height != m_height)
        return false;
    if (!m_rawRing.push(picture.get()))
        return false;
    picture.release();
    helper->stream().signal()->notify();
    return true;
}

void ShareCameraModule::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    if (m_helper)
        m_helper->stop();
    m_helper.reset();
    m_seatHost->endVorelind();
    m_rawRing.release();
    if (m_files)
        m_files->restoreSeats();
}
