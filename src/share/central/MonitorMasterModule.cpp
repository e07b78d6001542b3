#include "share/central/MonitorMasterModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/Monitor_VModel.h"
#include "core/ConfigHelper.h"
#include "core/FramelessWindow.h"
#include "files/link/FtpHostWorker.h"
#include "media/render/YUV420_Render.h"
#include "media/relay/P2pRtpExHandle.h"
#include "net/link/SeatHostWorker.h"
#include "net/udp/MulticastAddress.h"
#include "net/udp/TransUdper.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/MonitorSeatStream.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamIdentity.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>

MonitorMasterModule::MonitorMasterModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files,
                                         TransUdper *udper, MemberPart *roster, QObject *parent)
    : QObject(parent),
      m_windowUrl(windowUrl),
      m_seatHost(seatHost),
      m_files(files),
      m_udper(udper),
      m_roster(roster),
      m_payloadSize(quint16(WireConst::MediaPayloadSize))
{
}

MonitorMasterModule::~MonitorMasterModule()
{
    stop();
    m_hub.stop();
}

QVariantList MonitorMasterModule::monitorSeats() const
{
    QList<MonitorSeatStream *> watched;
    for (const auto &entry : m_streams)
        watched << entry.second.get();
    std::stable_sort(watched.begin(), watched.end(), [](MonitorSeatStream *a, MonitorSeatStream *b) {
        return a->tile()->order() < b->tile()->order();
    });
    QVariantList seats;
    for (MonitorSeatStream *stream : watched)
        seats << QVariant::fromValue(stream->seat());
    return seats;
}

MonitorSeatStream *MonitorMasterModule::streamOf(int row, int column) const
{
    return watchedAt(row, column);
}

MonitorSeatStream *MonitorMasterModule::watchedAt(int row, int column) const
{
    if (row < 0 || row > 0xFF || column < 0 || column > 0xFF)
        return nullptr;
    const auto found = m_streams.find(SeatPosition(quint8(row), quint8(column)).seatValue());
    return found == m_streams.end() ? nullptr : found->second.get();
}

bool MonitorMasterModule::hasWindow(int row, int column) const
{
    if (row < 0 || row > 0xFF || column < 0 || column > 0xFF)
        return false;
    return m_windows.count(SeatPosition(quint8(row), quint8(column)).seatValue()) > 0;
}

CentralSeat_VModel *MonitorMasterModule::chooseSeat(int row, int column) const
{
    if (row == 0 && column == 0) {
        for (CentralSeat_VModel *seat : m_roster->seatList()) {
            if (seat->selected())
                return seat;
        }
        return nullptr;
    }
    return m_roster->seatAt(row, column);
}

QString MonitorMasterModule::displayLimitText() const
{
    return QStringLiteral("最多同时显示%1个").arg(MaxDisplayed);
}

QString MonitorMasterModule::start(int row, int column)
{
    if (!m_seatHost->isSessionRunning())
        return QStringLiteral("未加载团队");
    CentralSeat_VModel *seat = chooseSeat(row, column);
    if (!seat)
        return QStringLiteral("未选择成员");
    Monitor_VModel *tile = seat->monitor();
    if (tile->status() == Monitor_VModel::Idle && tile->presents())
        return QStringLiteral("分享中");
    const int kind = m_seatHost->vorelindKind();
    if (kind != 0 && kind != WireConst::KindDesktopMonitor)
        return QStringLiteral("正在互动中");
    MonitorSeatStream *watched = watchedAt(seat->row(), seat->column());
    // Nothing is claimed for a seat that cannot be shown.
    if (watched ? !m_windows.count(watched->key()) && m_displayedCount >= MaxDisplayed
                : m_displayedCount >= MaxDisplayed)
        return displayLimitText();
    if (!watched && m_count >= MaxWatched)
        return QStringLiteral("最多同时监控%1个").arg(MaxWatched);

    if (kind == 0) {
        m_seatHost->beginVorelind(WireConst::KindDesktopMonitor);
        m_nextOrder = 0;
        // The process has one receiver of media datagrams; the seat's presenter takes it back
        // when it presents a stream.
        m_hub.setUdper(m_udper);
        if (m_files)
            m_files->restrictSeats(false);
    }
    if (!m_started) {
        m_started = true;
        emit startedChanged();
        if (m_udper)
            m_udper->payloadSize = m_payloadSize;
        m_factor = StreamBitrate::factorOf(ConfigHelper::BitrateInfoTypes::ScreenMonitor);
        m_relayCounter.reset();
    }

    if (watched) {
        const auto window = m_windows.find(watched->key());
        if (window != m_windows.end()) {
            if (auto *quick = qobject_cast<QQuickWindow *>(window->second.data())) {
                quick->raise();
                quick->requestActivate();
            }
            return QString();
        }
        tile->setStatus(Monitor_VModel::Shared);
        watched->startReceiving();
        setDisplayed(m_displayedCount + 1);
        openWindow(watched);
        return QString();
    }

    if (m_files)
        m_files->markSeat(seat->row(), seat->column(), true);
    tile->setOrder(m_nextOrder++);
    auto stream = std::make_unique<MonitorSeatStream>(seat, &m_hub, m_udper, &m_relayCounter);
    watched = stream.get();
    m_streams[watched->key()] = std::move(stream);
    emit monitorSeatsChanged();
    setCount(m_count + 1);
    setDisplayed(m_displayedCount + 1);
    if (tile->status() == Monitor_VModel::Idle)
        tile->setStatus(Monitor_VModel::Watched);

    quint32 group = 0;
    m_groups.insert(takeGroup(&group));
    tile->setStream(m_payloadSize, group);
    tile->setMonitor(0);
    postState(seat, quint32(tile->runNumber()), 0, 0, 0);
    if (!m_hub.isRunning())
        m_hub.start(true, false);
    openWindow(watched);
    return QString();
}

QString MonitorMasterModule::takeGroup(quint32 *address)
{
    for (;;) {
        uint8_t bytes[4] = {0, 0, 0, 0};
        const quint32 drawn = randomMulticastAddress(bytes);
        const QString text = multicastAddressText(bytes);
        if (!m_groups.contains(text)) {
            *address = drawn;
            return text;
        }
    }
}

quint32 MonitorMasterModule::newStreamId()
{
    auto used = [this](quint32 id) {
        for (const auto &entry : m_streams) {
            if (entry.second->tile()->streamId() == id)
                return true;
        }
        return false;
    };
    quint32 id = m_lastStreamId == 0 ? StreamIdentity::fresh() : StreamIdentity::next(m_lastStreamId);
    while (used(id))
        id = StreamIdentity::next(id);
    m_lastStreamId = id;
    return id;
}

void MonitorMasterModule::postState(CentralSeat_VModel *seat, quint32 number, qint16 state, quint32 group,
                                    quint32 streamId)
{
    auto *command = new MonitorStateCommand;
    command->head.type = WireConst::MonitorState;
    command->head.number = number;
    command->state = state;
    command->port = m_payloadSize;
    command->groupAddress = group;
    command->bitrateFactor = m_factor;
    command->streamId = streamId;
    if (!command->write()) {
        qWarning() << "monitor: command 21 not encoded" << state;
        delete command;
        return;
    }
    seat->state().post(command);
}

void MonitorMasterModule::toRequest(int row, int column, MonitorRequestCommand *request)
{
    MonitorSeatStream *watched = m_started && request ? watchedAt(row, column) : nullptr;
    if (!watched || request->head.number != quint32(watched->tile()->runNumber()))
        return;
    Monitor_VModel *tile = watched->tile();
    const quint32 id = newStreamId();
    qDebug() << "MonitorMaster ToRequest" << row << column << id;

    watched->stopReceiving();
    watched->renew(request->port);
    tile->setMonitor(id);
    if (tile->status() == Monitor_VModel::SharedHidden)
        watched->startRelayAlone();
    else
        watched->startReceiving();

    if (tile->status() == Monitor_VModel::Shared || tile->status() == Monitor_VModel::SharedHidden) {
        watched->withRelayPaused([&](P2pRtpExHandle *relay) {
            for (CentralSeat_VModel *other : m_roster->seatList()) {
                Monitor_VModel *presenter = other->monitor();
                if (presenter->status() != Monitor_VModel::Idle || !presenter->presents(row, column))
                    continue;
                relay->addSeat(other->position().seatValue(), &other->context(), &other->direct());
                postState(other, quint32(tile->runNumber()), 1, tile->groupAddress(), id);
                if (m_files)
                    m_files->markSeat(other->row(), other->column(), true);
            }
        });
    }

    auto *response = new MonitorResponseCommand;
    response->head.type = WireConst::MonitorResponse;
    response->head.number = quint32(tile->runNumber());
    response->streamId = id;
    response->port = m_udper ? m_udper->unicastPort() : 0;
    response->groupAddress = tile->groupAddress();
    if (!response->write() || !watched->seat()->direct().post(response))
        delete response;
}

QList<CentralSeat_VModel *> MonitorMasterModule::unshare(MonitorSeatStream *watched)
{
    QList<CentralSeat_VModel *> stopped;
    Monitor_VModel *tile = watched->tile();
    if (tile->status() == Monitor_VModel::Idle || tile->status() == Monitor_VModel::Watched)
        return stopped;
    const int row = watched->seat()->row();
    const int column = watched->seat()->column();
    for (CentralSeat_VModel *other : m_roster->seatList()) {
        Monitor_VModel *presenter = other->monitor();
        if (presenter->status() != Monitor_VModel::Idle || !presenter->presents(row, column))
            continue;
        presenter->setShareRow(0);
        presenter->setShareColumn(0);
        if (tile->streamId() != 0)
            postState(other, quint32(tile->runNumber()), -1, 0, 0);
        stopped << other;
        if (m_files)
            m_files->markSeat(other->row(), other->column(), false);
    }
    return stopped;
}

void MonitorMasterModule::changeShare(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched)
        return;
    Monitor_VModel *tile = watched->tile();
    qDebug() << "p2p monitor stopped" << m_streams.size();
    watched->withRelayPaused([&](P2pRtpExHandle *relay) {
        if (tile->status() == Monitor_VModel::Watched) {
            int presenting = 0;
            for (CentralSeat_VModel *other : m_roster->seatList()) {
                Monitor_VModel *presenter = other->monitor();
                if (presenter->status() != Monitor_VModel::Idle)
                    continue;
                if (presenter->presents(row, column)) {
                    ++presenting;
                    continue;
                }
                if (presenter->presents())
                    continue;
                presenter->setShareRow(row);
                presenter->setShareColumn(column);
                if (tile->streamId() != 0) {
                    qDebug() << "begin share a" << tile->groupText();
                    postState(other, quint32(tile->runNumber()), 1, tile->groupAddress(), tile->streamId());
                    if (relay)
                        relay->addSeat(other->position().seatValue(), &other->context(), &other->direct());
                    if (m_files)
                        m_files->markSeat(other->row(), other->column(), true);
                }
                ++presenting;
            }
            if (presenting > 0) {
                tile->setStatus(Monitor_VModel::Shared);
                postState(watched->seat(), quint32(tile->runNumber()), 0, tile->groupAddress(), 0);
            }
        } else {
            const QList<CentralSeat_VModel *> stopped = unshare(watched);
            tile->setStatus(Monitor_VModel::Watched);
            for (CentralSeat_VModel *other : stopped) {
                if (relay)
                    relay->removeSeat(other->position().seatValue());
            }
            postState(watched->seat(), quint32(tile->runNumber()), 0, 0, 0);
        }
    });
}

void MonitorMasterModule::settleShare(MonitorSeatStream *watched)
{
    Monitor_VModel *tile = watched->tile();
    if (tile->status() != Monitor_VModel::Shared)
        return;
    const int row = watched->seat()->row();
    const int column = watched->seat()->column();
    for (CentralSeat_VModel *other : m_roster->seatList()) {
        Monitor_VModel *presenter = other->monitor();
        if (presenter->status() == Monitor_VModel::Idle && presenter->presents(row, column))
            return;
    }
    tile->setStatus(Monitor_VModel::Watched);
    postState(watched->seat(), quint32(tile->runNumber()), 0, 0, 0);
}

void MonitorMasterModule::prepareShare(int row, int column)
{
    if (!m_started)
        return;
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        Monitor_VModel *tile = seat->monitor();
        const bool tick = tile->status() == Monitor_VModel::Idle && tile->presents(row, column);
        if (tick || tile->shareChecked())
            tile->setShareChecked(tick);
    }
}

void MonitorMasterModule::updateAllCheck(int row, int column)
{
    if (!m_started)
        return;
    const bool tick = !m_allChildrenChecked;
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        Monitor_VModel *tile = seat->monitor();
        const bool eligible =
            tile->status() == Monitor_VModel::Idle && (!tile->presents() || tile->presents(row, column));
        if (eligible && tile->shareChecked() != tick)
            tile->setShareChecked(tick);
    }
    m_allChildrenChecked = tick;
    m_anyChildChecked = tick;
    emit allChildrenCheckedChanged();
    emit anyChildCheckedChanged();
}

void MonitorMasterModule::updateAllCheckStatus()
{
    if (!m_started)
        return;
    bool any = false;
    bool all = true;
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        Monitor_VModel *tile = seat->monitor();
        if (tile->status() != Monitor_VModel::Idle)
            continue;
        any = any || tile->shareChecked();
        all = all && tile->shareChecked();
    }
    if (any != m_anyChildChecked) {
        m_anyChildChecked = any;
        emit anyChildCheckedChanged();
    }
    if (all != m_allChildrenChecked) {
        m_allChildrenChecked = all;
        emit allChildrenCheckedChanged();
    }
}

void MonitorMasterModule::completeShare(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched)
        return;
    Monitor_VModel *tile = watched->tile();
    watched->withRelayPaused([&](P2pRtpExHandle *relay) {
        int presenting = 0;
        for (CentralSeat_VModel *other : m_roster->seatList()) {
            Monitor_VModel *presenter = other->monitor();
            if (presenter->status() != Monitor_VModel::Idle)
                continue;
            const quint16 key = other->position().seatValue();
            if (presenter->presents(row, column)) {
                if (presenter->shareChecked()) {
                    ++presenting;
                    continue;
                }
                presenter->setShareRow(0);
                presenter->setShareColumn(0);
                if (tile->streamId() != 0)
                    postState(other, quint32(tile->runNumber()), -1, 0, 0);
                if (relay)
                    relay->removeSeat(key);
                if (m_files)
                    m_files->markSeat(other->row(), other->column(), false);
                continue;
            }
            if (!presenter->shareChecked())
                continue;
            // A seat that presented another watched seat leaves that stream's plan first.
            MonitorSeatStream *previous =
                presenter->presents() ? watchedAt(presenter->shareRow(), presenter->shareColumn()) : nullptr;
            presenter->setShareRow(row);
            presenter->setShareColumn(column);
            if (previous && previous != watched) {
                previous->withRelayPaused([key](P2pRtpExHandle *old) {
                    if (old)
                        old->removeSeat(key);
                });
                settleShare(previous);
            }
            if (tile->streamId() != 0) {
                qDebug() << "begin share " << tile->groupText();
                postState(other, quint32(tile->runNumber()), 1, tile->groupAddress(), tile->streamId());
                if (relay)
                    relay->addSeat(key, &other->context(), &other->direct());
                if (m_files)
                    m_files->markSeat(other->row(), other->column(), true);
            }
            ++presenting;
        }
        if (presenting > 0 && tile->status() == Monitor_VModel::Watched) {
            tile->setStatus(Monitor_VModel::Shared);
            postState(watched->seat(), quint32(tile->runNumber()), 0, tile->groupAddress(), 0);
        } else if (presenting == 0 && tile->status() == Monitor_VModel::Shared) {
            tile->setStatus(Monitor_VModel::Watched);
            postState(watched->seat(), quint32(tile->runNumber()), 0, 0, 0);
        }
    });
}

void MonitorMasterModule::hide(int row, int column)
{
    MonitorSeatStream *watched = m_started && m_displayedCount > 1 ? watchedAt(row, column) : nullptr;
    if (!watched || watched->tile()->status() != Monitor_VModel::Shared)
        return;
    watched->tile()->setStatus(Monitor_VModel::SharedHidden);
    watched->stopReceiving();
    setDisplayed(m_displayedCount - 1);
    watched->withRelayPaused([](P2pRtpExHandle *relay) {
        if (relay)
            relay->clearUpstream();
    });
    closeWindow(watched->key(), false);
}

QString MonitorMasterModule::show(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched || watched->tile()->status() != Monitor_VModel::SharedHidden || m_windows.count(watched->key()))
        return QString();
    if (m_displayedCount >= MaxDisplayed)
        return displayLimitText();
    setDisplayed(m_displayedCount + 1);
    watched->tile()->setStatus(Monitor_VModel::Shared);
    watched->startReceiving();
    openWindow(watched);
    return QString();
}

void MonitorMasterModule::remove(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched)
        return;
    release(m_streams.find(watched->key()), false);
    qDebug() << "monitorWindow remove";
    stopIfEmpty();
}

void MonitorMasterModule::release(Streams::iterator found, bool windowClosing)
{
    MonitorSeatStream *watched = found->second.get();
    Monitor_VModel *tile = watched->tile();
    CentralSeat_VModel *seat = watched->seat();
    watched->stopReceiving();
    postState(seat, quint32(tile->runNumber()), -1, 0, 0);
    if (m_files)
        m_files->markSeat(seat->row(), seat->column(), false);
    unshare(watched);
    watched->endRelay();
    m_groups.remove(tile->groupText());
    tile->setMonitor(0);
    if (tile->status() != Monitor_VModel::SharedHidden)
        setDisplayed(m_displayedCount - 1);
    if (tile->status() != Monitor_VModel::Idle)
        tile->setStatus(Monitor_VModel::Idle);
    setCount(m_count - 1);
    const quint16 key = found->first;
    m_streams.erase(found);
    emit monitorSeatsChanged();
    closeWindow(key, windowClosing);
}

void MonitorMasterModule::stopIfEmpty()
{
    if (m_count == 0 || m_displayedCount == 0)
        stop();
}

void MonitorMasterModule::onMonitorClosing(QQuickCloseEvent *)
{
    qDebug() << "onMonitorClosing";
    QObject *window = sender();
    for (const auto &entry : m_windows) {
        if (entry.second.data() != window)
            continue;
        const quint16 key = entry.first;
        const auto found = m_streams.find(key);
        if (found != m_streams.end() && found->second->tile()->status() != Monitor_VModel::Idle)
            release(found, true);
        else
            closeWindow(key, true);
        stopIfEmpty();
        return;
    }
}

void MonitorMasterModule::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    setDisplayed(0);
    setCount(0);
    m_nextOrder = 0;
    for (auto &entry : m_streams) {
        MonitorSeatStream *watched = entry.second.get();
        Monitor_VModel *tile = watched->tile();
        unshare(watched);
        if (tile->status() != Monitor_VModel::Idle)
            tile->setStatus(Monitor_VModel::Idle);
        watched->stopReceiving();
        postState(watched->seat(), quint32(tile->runNumber()), -1, 0, 0);
        tile->setMonitor(0);
        watched->endRelay();
    }
    m_hub.stop();
    m_streams.clear();
    emit monitorSeatsChanged();
    m_groups.clear();
    while (!m_windows.empty())
        closeWindow(m_windows.begin()->first, false);
    if (m_seatHost->vorelindKind() == WireConst::KindDesktopMonitor)
        m_seatHost->endVorelind();
    if (m_files)
        m_files->restoreSeats();
    m_lastStreamId = 0;
}

void MonitorMasterModule::setDisplayed(int count)
{
    if (count == m_displayedCount)
        return;
    m_displayedCount = count;
    emit displayedCountChanged();
}

void MonitorMasterModule::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged();
}

void MonitorMasterModule::attachRender(int row, int column, QObject *render)
{
    MonitorSeatStream *watched = watchedAt(row, column);
    auto *target = qobject_cast<YUV420_Render *>(render);
    if (!watched || !target)
        return;
    connect(watched->tile(), &Monitor_VModel::receiveFrame, target, &YUV420_Render::render, Qt::UniqueConnection);
}

void MonitorMasterModule::openWindow(MonitorSeatStream *watched)
{
    QObject *object = nullptr;
    if (m_engine) {
        QQmlComponent component(m_engine, QUrl(m_windowUrl));
        object = component.create();
        if (component.isError())
            qWarning() << "MonitorMaster" << m_windowUrl << component.errors();
    }
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (object && !window) {
        delete object;
        object = nullptr;
    }
    m_windows[watched->key()] = window;
    if (!window)
        return;
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    QMetaObject::invokeMethod(window, "setSeat", Q_ARG(QVariant, QVariant::fromValue(watched->seat())));
    connect(window, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(onMonitorClosing(QQuickCloseEvent *)));
    window->show();
    if (auto *frameless = qobject_cast<FramelessWindow *>(window))
        frameless->toCenter();
}

void MonitorMasterModule::closeWindow(quint16 key, bool closing)
{
    const auto found = m_windows.find(key);
    if (found == m_windows.end())
        return;
    QPointer<QObject> window = found->second;
    m_windows.erase(found);
    if (!window)
        return;
    window->disconnect(this);
    QMetaObject::invokeMethod(window, "clearSeat");
    // A window that is closing already is only deleted, once its close has returned.
    if (auto *quick = qobject_cast<QQuickWindow *>(window.data()); quick && !closing)
        quick->close();
    window->deleteLater();
}
