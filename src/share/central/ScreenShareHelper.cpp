#include "share/central/ScreenShareHelper.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "core/AppConst.h"
#include "media/relay/P2pRtpExHandle.h"
#include "net/link/ISeatAddressBook.h"
#include "net/udp/MulticastAddress.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/stream/StreamBitrate.h"

#include <QDebug>

ScreenShareHelper::ScreenShareHelper(SeatHostWorker *seatHost, FrameRateController *rate,
                                     RingQueue<RawVideoFrame> *rawRing, int payloadSize, QObject *parent)
    : QObject(parent), m_seatHost(seatHost), m_rate(rate), m_rawRing(rawRing), m_payloadSize(payloadSize)
{
    connect(&m_stream, &VideoSendStream::launched, this, &ScreenShareHelper::onLaunched);
}

ScreenShareHelper::~ScreenShareHelper()
{
    stop();
}

bool ScreenShareHelper::start(const QString &localAddress, quint32 ssrc, const QList<CentralSeat_VModel *> &seats,
                              int rotation, float factor, int width, int height, int runNumber)
{
    if (m_started)
        return false;
    m_runNumber = runNumber;
    m_ssrc = ssrc;
    m_seats = seats;
    m_launched = false;
    m_keyFrameWishes = 0;
    m_activityNumber = quint32(m_seatHost->vorelindNumber());

    uint8_t group[4] = {0, 0, 0, 0};
    m_groupAddress = randomMulticastAddress(group);
    m_groupText = multicastAddressText(group);

    VideoSendStream::Config config;
    config.rawRing = m_rawRing;
    config.rate = m_rate;
    config.ssrc = ssrc;
    config.width = width;
    config.height = height;
    config.rotation = rotation;
    config.bitrate = StreamBitrate::kbits(width, height, factor);
    config.payloadSize = m_payloadSize;
    config.bindAddress = localAddress;
    config.destination = m_groupText;
    config.destinationPort = AppConst::multicastPort();
    config.runNumber = runNumber;
    // A host that floods the retransmission server with idle connections never pushes a linked
    // seat's out.
    config.preferred = ISeatAddressBook::linkedSeatsFirst(m_seatHost);
    if (!m_stream.start(config)) {
        m_seats.clear();
        return false;
    }
    qDebug() << "screen share" << m_groupText << "ssrc" << ssrc << "bitrate" << config.bitrate << width << height;
    m_started = true;
    return true;
}

void ScreenShareHelper::onLaunched(int runNumber, ushort port)
{
    if (!m_started || m_launched || runNumber != m_runNumber)
        return;
    m_keyFrames = connect(m_seatHost, &SeatHostWorker::keyFrameRefreshed, this,
                          &ScreenShareHelper::onKeyFrameRefreshed, Qt::QueuedConnection);
    m_relay = std::make_unique<P2pRtpExHandle>(&m_relayBudget);
    m_relay->reset(m_activityNumber, nullptr, nullptr, port);
    for (CentralSeat_VModel *seat : m_seats)
        m_relay->addSeat(seat->position().seatValue(), &seat->context(), &seat->direct());
    m_relay->start();

    const quint16 seatCount = quint16(qMin(m_seats.size(), 0xFFFF));
    tellSeats(WireConst::ScreenShare, [this, seatCount] {
        auto *share = new ScreenShareCommand;
        share->ssrc = m_ssrc;
        share->port = quint16(m_payloadSize);
        share->groupAddress = m_groupAddress;
        share->seatCount = seatCount;
        return share;
    });
    m_launched = true;
}

void ScreenShareHelper::onKeyFrameRefreshed(ushort seatValue)
{
    Q_UNUSED(seatValue)
    if (!m_started)
        return;
    ++m_keyFrameWishes;
    m_stream.requestKeyFrame();
}

void ScreenShareHelper::tellSeats(int code, const std::function<BasicCommand *()> &make)
{
    for (CentralSeat_VModel *seat : m_seats) {
        BasicCommand *command = make();
        command->head.type = quint32(code);
        command->head.number = m_activityNumber;
        if (!command->write()) {
            qWarning() << "screen share: command not encoded" << code;
            delete command;
            continue;
        }
        seat->vorelind().post(command);
    }
}

void ScreenShareHelper::endRelay()
{
    if (!m_relay)
        return;
    m_relay->stop();
    // Ends every seat's exchange with this planner.
    m_relay->reset(0, nullptr, nullptr, 0);
    m_relay.reset();
}

void ScreenShareHelper::stop()
{
    if (!m_started)
        return;
    m_started = false;
    if (m_launched) {
        disconnect(m_keyFrames);
        tellSeats(WireConst::VorelindFinish, [] {
            auto *finish = new BasicIntCommand;
            finish->value = WireConst::KindScreenShare;
            return finish;
        });
        endRelay();
    }
    m_launched = false;
    m_stream.stop();
    m_seats.clear();
}
