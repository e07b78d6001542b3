#include "share/central/VideoLiveModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "core/AppConst.h"
#include "core/ConfigHelper.h"
#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/player/AVFileReader.h"
#include "media/player/MediaPlayer.h"
#include "media/relay/P2pRtpExHandle.h"
#include "net/base/WorkSignal.h"
#include "net/link/ISeatAddressBook.h"
#include "net/link/SeatHostWorker.h"
#include "net/udp/MulticastAddress.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "classroom/central/session/ActivityHold.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamIdentity.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The sample format numbers the player and the encoders speak (FFmpeg's): 3 float, 1 16-bit.
int sampleKindOf(const AudioSpeaker *speaker)
{
    return speaker->sampleFormatIsFloat() ? 3 : 1;
}

RawVideoFrame *copyOf(const RawVideoFrame &picture)
{
    auto *copy = new RawVideoFrame(picture.size);
    if (!copy->data) {
        delete copy;
        return nullptr;
    }
    copy->copyFrom(picture);
    return copy;
}

} // namespace

VideoLiveModule::VideoLiveModule(SeatHostWorker *seatHost, MemberPart *roster, QObject *parent)
    : QObject(parent),
      m_seatHost(seatHost),
      m_roster(roster),
      m_groupPort(AppConst::multicastPort()),
      m_player(std::make_unique<MediaPlayer>())
{
    m_player->setMediaObserver(this);
    // The seats play what this player hands over: its pace must not follow this machine's own
    // sound output, whose every underrun under load would hold the sound and pictures of every
    // seat back at once, for as long as the sound server takes to start it again.
    m_player->setSteadyPace(true);
    connect(m_player.get(), &MediaPlayer::presented, this, &VideoLiveModule::onPresented, Qt::QueuedConnection);
    connect(m_player.get(), &MediaPlayer::openFinished, this, &VideoLiveModule::onOpenFinished);
    connect(m_player.get(), &MediaPlayer::playFinished, this, &VideoLiveModule::onPlayFinished);
    connect(&m_stream, &VideoSendStream::launched, this, &VideoLiveModule::onNackLaunched);
    m_refreshTimer.setInterval(RefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &VideoLiveModule::onTimeout);
    m_sessionTimer.start();
    connect(m_seatHost, &SeatHostWorker::vorelindChanged, this, &VideoLiveModule::heldByChanged);
    connect(this, &VideoLiveModule::startedChanged, this, &VideoLiveModule::heldByChanged);
}

VideoLiveModule::~VideoLiveModule()
{
    stop();
}

QList<CentralSeat_VModel *> VideoLiveModule::seats() const
{
    return m_roster ? m_roster->seatList() : QList<CentralSeat_VModel *>();
}

qint64 VideoLiveModule::sessionMs() const
{
    return m_clock ? m_clock() : m_sessionTimer.elapsed();
}

void VideoLiveModule::tellSeat(CentralSeat_VModel *seat, BasicCommand *command)
{
    command->head.number = quint32(m_seatHost->vorelindNumber());
    if (!command->write()) {
        qWarning() << "live video: command not encoded" << command->head.type;
        delete command;
        return;
    }
    seat->vorelind().post(command);
}

void VideoLiveModule::tellSession(CentralSeat_VModel *seat, bool running)
{
    auto *session = new VideoLiveSessionCommand;
    session->head.type = WireConst::VideoLiveSession;
    session->streamId = running ? m_streamId : 0;
    session->groupAddress = running ? m_groupAddress : 0;
    tellSeat(seat, session);
}

QString VideoLiveModule::heldBy() const
{
    return m_started ? QString() : runningActivityText(m_seatHost->vorelindKind());
}

void VideoLiveModule::begin()
{
    if (m_started || !m_seatHost->isSessionRunning() || m_seatHost->vorelindKind() != 0)
        return;
    m_started = true;
    emit startedChanged();
    m_seatHost->beginVorelind(WireConst::KindVideoLive);
    updateAllCheckStatus();
    const QList<CentralSeat_VModel *> all = seats();
    const quint16 seatCount = quint16(qMin(all.size(), 0xFFFF));
    for (CentralSeat_VModel *seat : all) {
        auto *live = new VideoLiveCommand;
        live->head.type = WireConst::VideoLive;
        live->payloadSize = PayloadSize;
        live->seatCount = seatCount;
        tellSeat(seat, live);
    }
}

void VideoLiveModule::end()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    stop();
    m_seatHost->endVorelind();
    for (CentralSeat_VModel *seat : seats()) {
        auto *finish = new BasicIntCommand;
        finish->head.type = WireConst::VorelindFinish;
        finish->value = WireConst::KindVideoLive;
        tellSeat(seat, finish);
    }
}

void VideoLiveModule::endForSession()
{
    if (m_started)
        end();
    else
        stop();
}

void VideoLiveModule::openFile(const QString &path)
{
    if (!m_started || path.isEmpty())
        return;
    stop();
    AudioSpeaker *speaker = m_player->audioSpeaker();
    m_soundOn = speaker->open(speaker->audioOutputIndex(), 48000, 1, false, 20);
    qDebug() << "live video open" << path << "sound" << m_soundOn;
    m_openingPath = path;
    // The player reads the file at its own size, as the page's own play does: the scaling to the
    // seats' size is the encoder's, on its lowered thread, so that the reading (with the sound in
    // it) is no more work than a local play's.
    if (m_soundOn)
        m_player->open(path, 0, true, speaker->channelCount(), speaker->sampleRate(), sampleKindOf(speaker), true,
                       true, 0, 0, 0);
    else
        m_player->open(path, 0, false, 0, 0, -1, true, true, 0, 0, 0);
    if (!m_player->isPlaying())
        m_player->play();
}

void VideoLiveModule::onOpenFinished()
{
    if (!m_player->opened()) {
        qWarning() << "live video: the file could not be opened" << m_openingPath;
        emit openFailed(m_openingPath);
        return;
    }
    emit openSuccees();
    if (m_started)
        launchSession();
}

void VideoLiveModule::setPlaying(bool on)
{
    if (m_playing == on)
        return;
    m_playing = on;
    emit playingChanged();
}

void VideoLiveModule::launchSession()
{
    if (m_playing)
        return;
    setPlaying(true);
    m_lastVideoTime = 0;
    m_lastSoundTime = -1;
    m_longestSoundGapMs = 0;
    m_sessionTimer.restart();
    m_streamId = m_streamId == 0 ? StreamIdentity::fresh()
                                 : StreamIdentity::next(m_streamId, StreamIdentity::LiveVideo);
    m_keyFrames = connect(m_seatHost, &SeatHostWorker::keyFrameRefreshed, this, &VideoLiveModule::onKeyFrameRefreshed,
                          Qt::QueuedConnection);
    uint8_t group[4] = {0, 0, 0, 0};
    m_groupAddress = randomMulticastAddress(group);
    m_groupText = multicastAddressText(group);
    m_relayCounter.reset();
    m_relay = std::make_unique<P2pRtpExHandle>(&m_relayCounter);
    for (CentralSeat_VModel *seat : seats()) {
        if (!seat->videoStreamChecked())
            continue;
        seat->setVideoStreaming(true);
        tellSession(seat, true);
    }
    m_runNumber = m_runNumber == std::numeric_limits<int>::max() ? 1 : m_runNumber + 1;
    startStream();
    m_feedVideo = m_stream.encoder() != nullptr;
    m_feedSound = m_stream.isStarted() && m_sound.isStarted();
    m_feeding = true;
    qDebug() << "live video session" << m_groupText << "ssrc" << m_streamId << "bitrate" << bitrate()
             << m_player->videoWidth() << m_player->videoHeight() << "sound" << m_feedSound.load();
}

void VideoLiveModule::startStream()
{
    AudioSpeaker *speaker = m_player->audioSpeaker();
    if (m_soundOn && !m_sound.start(speaker->sampleRate(), speaker->channelCount(), sampleKindOf(speaker),
                                    m_stream.signal()))
        qWarning() << "live video: the sound encoder refused" << speaker->sampleRate() << speaker->channelCount();
    m_rawRing.allocate(RawRingSlots);
    VideoSendStream::Config config;
    config.rawRing = &m_rawRing;
    config.rate = &m_rate;
    config.ssrc = m_streamId;
    config.width = int(m_player->videoWidth());
    config.height = int(m_player->videoHeight());
    AVFileReader::outputSize(config.width, config.height, MaxWidth, MaxHeight, config.codedWidth, config.codedHeight);
    const float factor = StreamBitrate::factorOf(ConfigHelper::BitrateInfoTypes::VideoLive);
    config.bitrate = config.codedWidth > 0 && config.codedHeight > 0
        ? StreamBitrate::kbits(config.codedWidth, config.codedHeight, factor)
        : 0;
    config.payloadSize = PayloadSize;
    config.packetSlots = PacketRingSlots;
    config.encoderNiceSteps = EncoderNiceSteps;
    config.bindAddress = m_localAddress;
    config.destination = m_groupText;
    config.destinationPort = m_groupPort;
    config.serverAddress = m_localAddress.isEmpty() ? QStringLiteral("0.0.0.0") : m_localAddress;
    config.preferred = ISeatAddressBook::linkedSeatsFirst(m_seatHost);
    config.runNumber = m_runNumber;
    config.sound = m_sound.isStarted() ? &m_sound : nullptr;
    if (m_stream.start(config) || config.bitrate == 0 || !config.sound)
        return;
    qWarning() << "live video: the picture encoder refused" << config.width << config.height << config.bitrate;
    config.bitrate = 0;
    m_stream.start(config);
}

void VideoLiveModule::onNackLaunched(int runNumber, ushort port)
{
    if (!m_playing || runNumber != m_runNumber || !m_relay || port == 0)
        return;
    // The central's own server is the root of the relay.
    m_relay->reset(quint32(m_seatHost->vorelindNumber()), nullptr, nullptr, port);
    for (CentralSeat_VModel *seat : seats()) {
        if (!seat->videoStreamChecked())
            continue;
        seat->setVideoStreaming(true);
        m_relay->addSeat(seat->position().seatValue(), &seat->context(), &seat->direct());
    }
    m_relay->start();
}

void VideoLiveModule::onKeyFrameRefreshed(ushort seatValue)
{
    Q_UNUSED(seatValue)
    if (m_started)
        m_stream.requestKeyFrame();
}

void VideoLiveModule::videoFrame(const unsigned char *data, int size, qint64 pts)
{
    if (!m_feeding.load() || !data)
        return;
    const int width = int(m_player->videoWidth());
    const int height = int(m_player->videoHeight());
    // Only a whole picture of the size the encoder was opened with goes on.
    if (size != RawVideoFrame::i420Size(width, height))
        return;
    std::lock_guard<std::mutex> lock(m_lastMutex);
    if (!m_lastVideoFrame || m_lastVideoFrame->size != size) {
        m_lastVideoFrame = std::make_unique<RawVideoFrame>(size);
        if (!m_lastVideoFrame->data) {
            m_lastVideoFrame.reset();
            return;
        }
    }
    std::memcpy(m_lastVideoFrame->data, data, size_t(size));
    m_lastVideoFrame->width = width;
    m_lastVideoFrame->height = height;
    m_lastVideoFrame->pts = double(pts);
    m_lastVideoTime = sessionMs();
    if (!m_feedVideo.load() || !m_rawRing.hasRoom())
        return;
    RawVideoFrame *copy = copyOf(*m_lastVideoFrame);
    if (copy && !m_rawRing.push(copy))
        delete copy;
    m_stream.signal()->notify();
}

void VideoLiveModule::audioFrame(const unsigned char *data, int length, qint64 pts)
{
    if (!m_feeding.load() || !m_feedSound.load() || !data || length <= 0)
        return;
    ++m_soundOffered;
    const qint64 at = sessionMs();
    const qint64 last = m_lastSoundTime.exchange(at);
    if (last >= 0 && at - last > m_longestSoundGapMs.load())
        m_longestSoundGapMs = int(at - last);
    if (!m_sound.offer(data, length, double(pts)))
        ++m_soundDropped;
}

void VideoLiveModule::queueStill(double pts)
{
    if (!m_feeding.load() || !m_feedVideo.load() || !m_rawRing.hasRoom())
        return;
    std::lock_guard<std::mutex> lock(m_lastMutex);
    if (!m_lastVideoFrame)
        return;
    m_lastVideoFrame->pts = pts;
    m_lastVideoTime = sessionMs();
    RawVideoFrame *copy = copyOf(*m_lastVideoFrame);
    if (!copy)
        return;
    copy->keyFrameWanted = 1;
    if (!m_rawRing.push(copy)) {
        delete copy;
        return;
    }
    ++m_stillPictures;
    m_stream.signal()->notify();
}

void VideoLiveModule::videoShown(qint64 pts)
{
    queueStill(double(pts));
}

void VideoLiveModule::audioEnd()
{
    if (m_feeding.load() && m_feedSound.load())
        m_sound.endStretch();
}

void VideoLiveModule::onPlayFinished()
{
    if (m_playing)
        m_refreshTimer.start();
}

void VideoLiveModule::onTimeout()
{
    // The play thread has ended: the GUI thread repeats the last picture now.
    if (m_player->isPlaying())
        return;
    double pts = 0;
    {
        std::lock_guard<std::mutex> lock(m_lastMutex);
        if (!m_lastVideoFrame)
            return;
        pts = m_lastVideoFrame->pts;
    }
    queueStill(pts + double(sessionMs() - m_lastVideoTime.load()));
}

void VideoLiveModule::onPresented()
{
    while (RawVideoFrame *taken = m_player->takeFrame()) {
        std::unique_ptr<RawVideoFrame> frame(taken);
        emit receiveFrame(frame->width, frame->height,
                          QByteArray::fromRawData(reinterpret_cast<const char *>(frame->data), frame->size));
        // The picture shown before stays alive until this one was handed on.
        m_shownFrame = std::move(frame);
    }
}

void VideoLiveModule::play()
{
    if (!m_started)
        return;
    // A file that played to its end (or was stopped) plays again as a new session.
    if (m_player->opened() && !m_player->isPlaying()) {
        endSession();
        launchSession();
    }
    m_player->play();
}

void VideoLiveModule::pause()
{
    m_player->pause();
}

void VideoLiveModule::tryMute(bool flag)
{
    m_player->volumeControl()->setMute(flag);
}

void VideoLiveModule::tryVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    m_player->volumeControl()->setVolume(volume);
}

void VideoLiveModule::trySeek(qlonglong currentTime)
{
    m_player->seek(currentTime);
}

void VideoLiveModule::stop()
{
    qDebug() << "vl stop 1";
    m_player->close();
    if (m_playing) {
        qDebug() << "vl stop 2";
        endSession();
    }
    qDebug() << "vl stop 3";
}

void VideoLiveModule::endSession()
{
    if (!m_playing)
        return;
    m_feeding = false;
    m_feedVideo = false;
    m_feedSound = false;
    for (CentralSeat_VModel *seat : seats()) {
        if (!seat->videoStreaming() && !seat->videoStreamChecked())
            continue;
        seat->setVideoStreaming(false);
        tellSession(seat, false);
    }
    setPlaying(false);
    m_refreshTimer.stop();
    disconnect(m_keyFrames);

    qDebug() << "vlp end p2p";
    if (m_relay) {
        m_relay->stop();
        // Ends every seat's exchange with this planner.
        m_relay->reset(0, nullptr, nullptr, 0);
        m_relay.reset();
    }
    // The stream stops its sound with it; the ring the player filled is emptied once its encoder
    // stopped.
    qDebug() << "vlp end distributer";
    m_stream.stop();
    m_rawRing.release();
    {
        std::lock_guard<std::mutex> lock(m_lastMutex);
        m_lastVideoFrame.reset();
    }
    qDebug() << "vlp end";
}

void VideoLiveModule::setChecks(bool all, bool any)
{
    if (m_allChecked != all) {
        m_allChecked = all;
        emit allChildrenCheckedChanged();
    }
    if (m_anyChecked != any) {
        m_anyChecked = any;
        emit anyChildCheckedChanged();
    }
}

void VideoLiveModule::updateAllCheck()
{
    const QList<CentralSeat_VModel *> all = seats();
    if (m_allChecked) {
        setChecks(false, false);
        for (CentralSeat_VModel *seat : all)
            seat->setVideoStreamChecked(false);
    } else if (!all.isEmpty()) {
        setChecks(true, true);
        for (CentralSeat_VModel *seat : all)
            seat->setVideoStreamChecked(true);
    } else {
        setChecks(m_allChecked, false);
    }
}

void VideoLiveModule::updateAllCheckStatus()
{
    const QList<CentralSeat_VModel *> all = seats();
    bool every = !all.isEmpty();
    bool some = false;
    for (CentralSeat_VModel *seat : all) {
        every = every && seat->videoStreamChecked();
        some = some || seat->videoStreamChecked();
    }
    setChecks(every, some);
}

void VideoLiveModule::seatCheckPrepare()
{
    if (!m_playing)
        return;
    bool changed = false;
    for (CentralSeat_VModel *seat : seats()) {
        if (seat->videoStreamChecked() == seat->videoStreaming())
            continue;
        seat->setVideoStreamChecked(seat->videoStreaming());
        changed = true;
    }
    if (changed)
        updateAllCheckStatus();
}

void VideoLiveModule::seatCheckCompleted()
{
    if (!m_playing)
        return;
    const QList<CentralSeat_VModel *> all = seats();
    bool differs = false;
    for (CentralSeat_VModel *seat : all)
        differs = differs || seat->videoStreamChecked() != seat->videoStreaming();
    if (!differs)
        return;
    // The planner changes only while its thread stands; seats are added only once the server
    // listens (before that, its launch adds every ticked seat).
    const bool ran = m_relay && m_relay->isRunning();
    if (m_relay)
        m_relay->stop();
    const bool planned = m_relay && m_stream.isLaunched();
    for (CentralSeat_VModel *seat : all) {
        const quint16 key = seat->position().seatValue();
        if (seat->videoStreamChecked()) {
            seat->setVideoStreaming(true);
            if (planned)
                m_relay->addSeat(key, &seat->context(), &seat->direct());
            tellSession(seat, true);
        } else if (seat->videoStreaming()) {
            seat->setVideoStreaming(false);
            if (planned)
                m_relay->removeSeat(key);
            tellSession(seat, false);
        }
    }
    if (ran)
        m_relay->start();
}
