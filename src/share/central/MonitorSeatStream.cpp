#include "share/central/MonitorSeatStream.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/StreamTile_VModel.h"
#include "media/relay/P2pRtpExHandle.h"
#include "net/wire/StreamCommands.h"

#include <QDebug>

MonitorSeatStream::MonitorSeatStream(CentralSeat_VModel *seat, StreamTile_VModel *tile, RtpPackManager *hub,
                                     TransUdper *udper, DispatchCounter *budget, QObject *parent)
    : QObject(parent),
      m_seat(seat),
      m_tile(tile),
      m_budget(budget),
      m_stream(hub, udper,
               [this](std::unique_ptr<RtpReportCommand> &report) {
                   P2pRtpExHandle *relay = m_reportsTo.load();
                   if (!relay || !relay->rootReports().push(report.get()))
                       return false;
                   report.release();
                   return true;
               })
{
    connect(&m_stream, &VideoReceiveStream::receiveFrame, tile, &StreamTile_VModel::present);
    connect(&m_stream, &VideoReceiveStream::launched, this, &MonitorSeatStream::onLaunched);
}

MonitorSeatStream::~MonitorSeatStream()
{
    stopReceiving();
    endRelay();
}

quint16 MonitorSeatStream::key() const
{
    return m_seat->position().seatValue();
}

void MonitorSeatStream::renew(quint16 seatPort)
{
    if (m_relay)
        qDebug() << "stop old" << tile()->streamId();
    endRelay();
    m_relay = std::make_unique<P2pRtpExHandle>(m_budget);
    m_relay->reset(quint32(tile()->runNumber()), &m_seat->context(), &m_seat->direct(), seatPort);
}

void MonitorSeatStream::endRelay()
{
    Q_ASSERT(!m_stream.isStarted());
    if (!m_relay)
        return;
    m_relay->stop();
    // Ends every presenting seat's exchange with this planner.
    m_relay->reset(0, nullptr, nullptr, 0);
    m_reportsTo = nullptr;
    m_relay.reset();
}

bool MonitorSeatStream::startReceiving()
{
    StreamTile_VModel *t = tile();
    if (m_stream.isStarted() || t->streamId() == 0)
        return false;
    m_reportsTo = m_relay.get();
    VideoReceiveStream::Config config;
    config.activityNumber = quint32(t->runNumber());
    config.ssrc = t->streamId();
    config.payloadSize = t->payloadSize();
    config.group = t->groupText();
    // The watched seat sends from the address its link comes from.
    config.source = StreamSource::knownOrLearned(m_seat->ip());
    config.preferred = m_relayPreferred;
    if (!m_stream.start(config)) {
        qWarning() << "monitor: the receive chain refused the stream of" << m_seat->row() << m_seat->column();
        m_reportsTo = nullptr;
        return false;
    }
    t->setStarted(true);
    return true;
}

void MonitorSeatStream::stopReceiving()
{
    if (!m_stream.isStarted())
        return;
    m_stream.stop();
    m_reportsTo = nullptr;
    tile()->setStarted(false);
}

void MonitorSeatStream::onLaunched(int runNumber, ushort port)
{
    Q_UNUSED(runNumber)
    // The own client repairs from the watched seat; the own server is the root from which the
    // presenting seats repair.
    if (!m_relay || m_relay->hasUpstream())
        return;
    m_relay->stop();
    m_relay->setUpstream(m_stream.receiver().link(), port);
    m_relay->start();
}

void MonitorSeatStream::startRelayAlone()
{
    if (m_relay && !m_relay->isRunning())
        m_relay->start();
}

bool MonitorSeatStream::pauseRelay()
{
    if (!m_relay)
        return false;
    const bool ran = m_relay->isRunning();
    m_relay->stop();
    return ran;
}

void MonitorSeatStream::resumeRelay(bool ran)
{
    if (ran && m_relay)
        m_relay->start();
}
