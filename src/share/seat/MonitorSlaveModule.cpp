#include "share/seat/MonitorSlaveModule.h"

#include "net/link/AdmissionPool.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamStart.h"

#include <QDebug>

using StreamStart::isGroup;

namespace {

QString textOf(quint32 address)
{
    return StreamStart::addressText(address);
}

} // namespace

MonitorSlaveModule::MonitorSlaveModule(SeatLinkWorker *link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(&m_stream, &VideoSendStream::launched, this, &MonitorSlaveModule::onLaunched);
}

MonitorSlaveModule::~MonitorSlaveModule()
{
    stop();
}

void MonitorSlaveModule::reset(const QString &localAddress)
{
    qDebug() << "MonitorSlave reset" << localAddress;
    m_localAddress = localAddress;
}

void MonitorSlaveModule::refuse(const char *kind, const QString &detail)
{
    ++m_refused;
    m_log.write(kind, QStringLiteral("central"), detail);
}

void MonitorSlaveModule::start(MonitorStateCommand *state)
{
    if (!state || state->state != 0)
        return;
    const quint32 number = state->head.number;
    // The central started watching anew: the old stream goes first.
    if (m_started && number != m_runNumber)
        stop();

    if (m_started) {
        // The same run: only where the stream goes changes.
        if (state->groupAddress == 0) {
            m_multicast = false;
        } else if (!isGroup(state->groupAddress)) {
            refuse("monitor: a destination that is no multicast group", textOf(state->groupAddress));
            return;
        } else {
            qDebug() << "MonitorSlave begin b" << textOf(state->groupAddress);
            if (!m_launched) {
                m_groupAddress = state->groupAddress;
                m_groupText = textOf(state->groupAddress);
            }
            m_multicast = true;
        }
        selectDestination();
        return;
    }

    const float factor = state->bitrateFactor;
    if (const char *fault = StreamStart::fault(state->port, factor, state->groupAddress)) {
        refuse(fault, QStringLiteral("%1 %2 %3").arg(state->port).arg(double(factor)).arg(textOf(state->groupAddress)));
        return;
    }
    qDebug() << "MonitorSlave bitrateFactor" << factor;

    if (!m_source.open()) {
        qWarning() << "MonitorSlave: the desktop cannot be captured, the teacher's watch is not served";
        return;
    }
    m_runNumber = number;
    m_payloadSize = state->port;
    m_groupAddress = state->groupAddress;
    m_multicast = state->groupAddress != 0;
    m_groupText = m_multicast ? textOf(state->groupAddress) : QString();
    m_streamId = 0;
    m_nackPort = 0;
    m_launched = false;

    VideoSendStream::Config config;
    config.rawRing = m_source.ring();
    config.rate = &m_rate;
    config.width = m_source.width();
    config.height = m_source.height();
    config.bitrate = StreamBitrate::kbits(config.width, config.height, factor);
    config.payloadSize = m_payloadSize;
    config.bindAddress = m_localAddress;
    config.runNumber = int(number);
    config.preferred = AdmissionPool::only(m_link ? m_link->remoteIp() : QString());
    if (!m_stream.prepare(config)) {
        qWarning() << "MonitorSlave: the stream could not start" << config.width << config.height;
        m_source.close();
        m_runNumber = 0;
        return;
    }
    qDebug() << "MonitorSlave start z" << config.width << config.height << config.bitrate;
    m_started = true;
    emit startedChanged();
}

void MonitorSlaveModule::onLaunched(int runNumber, ushort port)
{
    qDebug() << "MonitorSlave onLaunched" << runNumber << port;
    if (!m_started || quint32(runNumber) != m_runNumber)
        return;
    m_nackPort = port;
    auto *request = new MonitorRequestCommand;
    request->head.type = WireConst::MonitorRequest;
    request->head.number = m_runNumber;
    request->port = port;
    if (!m_link || !request->write() || !m_link->outbox().post(request))
        delete request;
}

void MonitorSlaveModule::launch(MonitorResponseCommand *response, const QString &centralAddress)
{
    if (!m_started || !response || response->head.number != m_runNumber)
        return;
    if (response->streamId == 0) {
        refuse("monitor: a stream id of 0", QString());
        return;
    }
    if (response->groupAddress != m_groupAddress) {
        if (isGroup(response->groupAddress)) {
            m_groupAddress = response->groupAddress;
            m_groupText = textOf(response->groupAddress);
        } else if (response->groupAddress != 0) {
            refuse("monitor: a destination that is no multicast group", textOf(response->groupAddress));
        }
    }
    qDebug() << "MonitorSlave Launch" << m_groupText << centralAddress << response->port;
    m_streamId = response->streamId;
    if (!m_stream.isSending()) {
        // Without a usable group both targets are the central.
        const bool group = isGroup(m_groupAddress);
        m_stream.launch(m_streamId, group ? m_groupText : centralAddress, group ? m_groupPort : response->port,
                        centralAddress, response->port, m_multicast && group);
    }
    if (!m_launched) {
        m_launched = true;
        m_source.startCapture(&m_rate, m_stream.signal());
    }
}

void MonitorSlaveModule::selectDestination()
{
    m_stream.selectTarget(m_multicast && isGroup(m_groupAddress));
}

void MonitorSlaveModule::refreshKeyFrame(quint32)
{
    if (m_started && m_launched)
        m_stream.requestKeyFrame();
}

void MonitorSlaveModule::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    // The capture thread goes before the stream it feeds, the stream before the ring it reads.
    m_launched = false;
    m_source.stopCapture();
    m_stream.stop();
    m_source.close();
    m_runNumber = 0;
    m_streamId = 0;
    m_nackPort = 0;
}
