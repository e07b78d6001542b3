#include "share/central/SeatWatchModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/StreamTile_VModel.h"
#include "core/ConfigHelper.h"
#include "core/WindowPlacement.h"
#include "files/link/FtpHostWorker.h"
#include "media/relay/P2pRtpExHandle.h"
#include "net/link/SeatHostWorker.h"
#include "net/udp/MulticastAddress.h"
#include "net/udp/TransUdper.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/MonitorSeatStream.h"
#include "net/link/ISeatAddressBook.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamIdentity.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include <algorithm>

SeatWatchModule::SeatWatchModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files,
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

SeatWatchModule::~SeatWatchModule()
{
    // The derived module stopped the watch: its commands need it.
    Q_ASSERT(!m_started);
    m_hub.stop();
}

QVariantList SeatWatchModule::monitorSeats() const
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

MonitorSeatStream *SeatWatchModule::streamOf(int row, int column) const
{
    return watchedAt(row, column);
}

MonitorSeatStream *SeatWatchModule::watchedAt(int row, int column) const
{
    if (row < 0 || row > 0xFF || column < 0 || column > 0xFF)
        return nullptr;
    const auto found = m_streams.find(SeatPosition(quint8(row), quint8(column)).seatValue());
    return found == m_streams.end() ? nullptr : found->second.get();
}

bool SeatWatchModule::hasWindow(int row, int column) const
{
    if (row < 0 || row > 0xFF || column < 0 || column > 0xFF)
        return false;
    return m_windows.count(SeatPosition(quint8(row), quint8(column)).seatValue()) > 0;
}

QObject *SeatWatchModule::windowOf(int row, int column) const
{
    if (!hasWindow(row, column))
        return nullptr;
    return m_windows.at(SeatPosition(quint8(row), quint8(column)).seatValue()).data();
}

CentralSeat_VModel *SeatWatchModule::chooseSeat(int row, int column) const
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

QString SeatWatchModule::displayLimitText() const
{
    return QStringLiteral("最多同时显示%1个").arg(MaxDisplayed);
}

QString SeatWatchModule::start(int row, int column)
{
    if (!m_seatHost->isSessionRunning())
        return QStringLiteral("未加载团队");
    CentralSeat_VModel *seat = chooseSeat(row, column);
    if (!seat)
        return QStringLiteral("未选择成员");
    StreamTile_VModel *tile = tileOf(seat);
    if (tile->status() == StreamTile_VModel::Idle && tile->presents())
        return QStringLiteral("分享中");
    const int kind = m_seatHost->vorelindKind();
    if (kind != 0 && kind != activityKind())
        return QStringLiteral("正在互动中");
    MonitorSeatStream *watched = watchedAt(seat->row(), seat->column());
    // Nothing is claimed for a seat that cannot be shown.
    if (watched ? !m_windows.count(watched->key()) && m_displayedCount >= MaxDisplayed
                : m_displayedCount >= MaxDisplayed)
        return displayLimitText();
    if (!watched && m_count >= MaxWatched)
        return QStringLiteral("最多同时监控%1个").arg(MaxWatched);

    if (kind == 0) {
        m_seatHost->beginVorelind(activityKind());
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
        m_factor = StreamBitrate::factorOf(bitrateKey());
        m_relayCounter.reset();
    }

    if (watched) {
        rewatch(watched);
        const auto window = m_windows.find(watched->key());
        if (window != m_windows.end()) {
            if (auto *quick = qobject_cast<QQuickWindow *>(window->second.data())) {
                quick->raise();
                quick->requestActivate();
            }
            return QString();
        }
        tile->setStatus(StreamTile_VModel::Shared);
        watched->startReceiving();
        setDisplayed(m_displayedCount + 1);
        openWindow(watched);
        return QString();
    }

    if (m_files)
        m_files->markSeat(seat->row(), seat->column(), true);
    tile->setOrder(m_nextOrder++);
    auto stream = std::make_unique<MonitorSeatStream>(seat, tile, &m_hub, m_udper, &m_relayCounter);
    stream->setRelayPreferred(ISeatAddressBook::linkedSeatsFirst(m_seatHost));
    watched = stream.get();
    m_streams[watched->key()] = std::move(stream);
    emit monitorSeatsChanged();
    setCount(m_count + 1);
    setDisplayed(m_displayedCount + 1);
    if (tile->status() == StreamTile_VModel::Idle)
        tile->setStatus(StreamTile_VModel::Watched);

    quint32 group = 0;
    m_groups.insert(takeGroup(&group));
    tile->setStream(m_payloadSize, group);
    clearStream(tile, true);
    postState(seat, tile, StateKind::Watch, 0, 0);
    if (!m_hub.isRunning())
        m_hub.start(true, false);
    openWindow(watched);
    return QString();
}

QString SeatWatchModule::takeGroup(quint32 *address)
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

quint32 SeatWatchModule::newStreamId()
{
    auto used = [this](quint32 id) {
        for (const auto &entry : m_streams) {
            if (entry.second->tile()->streamId() == id)
                return true;
        }
        return false;
    };
    quint32 id = m_lastStreamId == 0 ? StreamIdentity::fresh()
                                     : StreamIdentity::next(m_lastStreamId, StreamIdentity::Watch);
    while (used(id))
        id = StreamIdentity::next(id, StreamIdentity::Watch);
    m_lastStreamId = id;
    return id;
}

void SeatWatchModule::postState(CentralSeat_VModel *seat, StreamTile_VModel *source, StateKind kind, quint32 group,
                                quint32 streamId)
{
    BasicCommand *command = stateCommand(source, kind, group, streamId);
    if (!command)
        return;
    command->head.number = quint32(source->runNumber());
    if (!command->write()) {
        qWarning() << "watch: state command not encoded" << command->head.type << int(kind);
        delete command;
        return;
    }
    seat->state().post(command);
}

void SeatWatchModule::acceptRequest(int row, int column, quint32 number, quint16 port,
                                    const std::function<void(MonitorSeatStream *, quint32)> &assign)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched || number != quint32(watched->tile()->runNumber()))
        return;
    StreamTile_VModel *tile = watched->tile();
    const quint32 id = newStreamId();
    qDebug() << "watch request" << row << column << id;

    watched->stopReceiving();
    watched->renew(port);
    assign(watched, id);
    if (tile->status() == StreamTile_VModel::SharedHidden)
        watched->startRelayAlone();
    else
        watched->startReceiving();

    if (tile->status() == StreamTile_VModel::Shared || tile->status() == StreamTile_VModel::SharedHidden) {
        watched->withRelayPaused([&](P2pRtpExHandle *relay) {
            for (CentralSeat_VModel *other : m_roster->seatList()) {
                StreamTile_VModel *presenter = tileOf(other);
                if (presenter->status() != StreamTile_VModel::Idle || !presenter->presents(row, column))
                    continue;
                relay->addSeat(other->position().seatValue(), &other->context(), &other->direct());
                postState(other, tile, StateKind::Present, tile->groupAddress(), id);
                if (m_files)
                    m_files->markSeat(other->row(), other->column(), true);
            }
        });
    }

    StreamResponseCommand *response = responseCommand();
    response->head.number = quint32(tile->runNumber());
    response->streamId = id;
    response->port = m_udper ? m_udper->unicastPort() : 0;
    response->groupAddress = tile->groupAddress();
    if (!response->write() || !watched->seat()->direct().post(response))
        delete response;
}

QList<CentralSeat_VModel *> SeatWatchModule::unshare(MonitorSeatStream *watched)
{
    QList<CentralSeat_VModel *> stopped;
    StreamTile_VModel *tile = watched->tile();
    if (tile->status() == StreamTile_VModel::Idle || tile->status() == StreamTile_VModel::Watched)
        return stopped;
    const int row = watched->seat()->row();
    const int column = watched->seat()->column();
    for (CentralSeat_VModel *other : m_roster->seatList()) {
        StreamTile_VModel *presenter = tileOf(other);
        if (presenter->status() != StreamTile_VModel::Idle || !presenter->presents(row, column))
            continue;
        presenter->setShareRow(0);
        presenter->setShareColumn(0);
        if (tile->streamId() != 0)
            postState(other, tile, StateKind::Stop, 0, 0);
        stopped << other;
        if (m_files)
            m_files->markSeat(other->row(), other->column(), false);
    }
    return stopped;
}

void SeatWatchModule::changeShare(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched)
        return;
    StreamTile_VModel *tile = watched->tile();
    qDebug() << "p2p monitor stopped" << m_streams.size();
    watched->withRelayPaused([&](P2pRtpExHandle *relay) {
        if (tile->status() == StreamTile_VModel::Watched) {
            int presenting = 0;
            for (CentralSeat_VModel *other : m_roster->seatList()) {
                StreamTile_VModel *presenter = tileOf(other);
                if (presenter->status() != StreamTile_VModel::Idle)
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
                    postState(other, tile, StateKind::Present, tile->groupAddress(), tile->streamId());
                    if (relay)
                        relay->addSeat(other->position().seatValue(), &other->context(), &other->direct());
                    if (m_files)
                        m_files->markSeat(other->row(), other->column(), true);
                }
                ++presenting;
            }
            if (presenting > 0) {
                tile->setStatus(StreamTile_VModel::Shared);
                postState(watched->seat(), tile, StateKind::Watch, tile->groupAddress(), 0);
            }
        } else {
            const QList<CentralSeat_VModel *> stopped = unshare(watched);
            tile->setStatus(StreamTile_VModel::Watched);
            for (CentralSeat_VModel *other : stopped) {
                if (relay)
                    relay->removeSeat(other->position().seatValue());
            }
            postState(watched->seat(), tile, StateKind::Watch, 0, 0);
        }
    });
}

void SeatWatchModule::settleShare(MonitorSeatStream *watched)
{
    StreamTile_VModel *tile = watched->tile();
    if (tile->status() != StreamTile_VModel::Shared)
        return;
    const int row = watched->seat()->row();
    const int column = watched->seat()->column();
    for (CentralSeat_VModel *other : m_roster->seatList()) {
        StreamTile_VModel *presenter = tileOf(other);
        if (presenter->status() == StreamTile_VModel::Idle && presenter->presents(row, column))
            return;
    }
    tile->setStatus(StreamTile_VModel::Watched);
    postState(watched->seat(), tile, StateKind::Watch, 0, 0);
}

void SeatWatchModule::prepareShare(int row, int column)
{
    if (!m_started)
        return;
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        StreamTile_VModel *tile = tileOf(seat);
        const bool tick = tile->status() == StreamTile_VModel::Idle && tile->presents(row, column);
        if (tick || tile->shareChecked())
            tile->setShareChecked(tick);
    }
}

void SeatWatchModule::updateAllCheck(int row, int column)
{
    if (!m_started)
        return;
    const bool tick = !m_allChildrenChecked;
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        StreamTile_VModel *tile = tileOf(seat);
        const bool eligible =
            tile->status() == StreamTile_VModel::Idle && (!tile->presents() || tile->presents(row, column));
        if (eligible && tile->shareChecked() != tick)
            tile->setShareChecked(tick);
    }
    m_allChildrenChecked = tick;
    m_anyChildChecked = tick;
    emit allChildrenCheckedChanged();
    emit anyChildCheckedChanged();
}

void SeatWatchModule::updateAllCheckStatus()
{
    if (!m_started)
        return;
    bool any = false;
    bool all = true;
    for (CentralSeat_VModel *seat : m_roster->seatList()) {
        StreamTile_VModel *tile = tileOf(seat);
        if (tile->status() != StreamTile_VModel::Idle)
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

void SeatWatchModule::completeShare(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched)
        return;
    StreamTile_VModel *tile = watched->tile();
    watched->withRelayPaused([&](P2pRtpExHandle *relay) {
        int presenting = 0;
        for (CentralSeat_VModel *other : m_roster->seatList()) {
            StreamTile_VModel *presenter = tileOf(other);
            if (presenter->status() != StreamTile_VModel::Idle)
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
                    postState(other, tile, StateKind::Stop, 0, 0);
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
                postState(other, tile, StateKind::Present, tile->groupAddress(), tile->streamId());
                if (relay)
                    relay->addSeat(key, &other->context(), &other->direct());
                if (m_files)
                    m_files->markSeat(other->row(), other->column(), true);
            }
            ++presenting;
        }
        if (presenting > 0 && tile->status() == StreamTile_VModel::Watched) {
            tile->setStatus(StreamTile_VModel::Shared);
            postState(watched->seat(), tile, StateKind::Watch, tile->groupAddress(), 0);
        } else if (presenting == 0 && tile->status() == StreamTile_VModel::Shared) {
            tile->setStatus(StreamTile_VModel::Watched);
            postState(watched->seat(), tile, StateKind::Watch, 0, 0);
        }
    });
}

void SeatWatchModule::hide(int row, int column)
{
    MonitorSeatStream *watched = m_started && m_displayedCount > 1 ? watchedAt(row, column) : nullptr;
    if (!watched || watched->tile()->status() != StreamTile_VModel::Shared)
        return;
    watched->tile()->setStatus(StreamTile_VModel::SharedHidden);
    watched->stopReceiving();
    setDisplayed(m_displayedCount - 1);
    watched->withRelayPaused([](P2pRtpExHandle *relay) {
        if (relay)
            relay->clearUpstream();
    });
    closeWindow(watched->key(), false);
}

QString SeatWatchModule::show(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched || watched->tile()->status() != StreamTile_VModel::SharedHidden || m_windows.count(watched->key()))
        return QString();
    if (m_displayedCount >= MaxDisplayed)
        return displayLimitText();
    setDisplayed(m_displayedCount + 1);
    watched->tile()->setStatus(StreamTile_VModel::Shared);
    watched->startReceiving();
    openWindow(watched);
    return QString();
}

void SeatWatchModule::remove(int row, int column)
{
    MonitorSeatStream *watched = m_started ? watchedAt(row, column) : nullptr;
    if (!watched)
        return;
    release(m_streams.find(watched->key()), false);
    qDebug() << "monitorWindow remove";
    stopIfEmpty();
}

void SeatWatchModule::release(Streams::iterator found, bool windowClosing)
{
    MonitorSeatStream *watched = found->second.get();
    StreamTile_VModel *tile = watched->tile();
    CentralSeat_VModel *seat = watched->seat();
    watched->stopReceiving();
    postState(seat, tile, StateKind::Stop, 0, 0);
    if (m_files)
        m_files->markSeat(seat->row(), seat->column(), false);
    unshare(watched);
    watched->endRelay();
    m_groups.remove(tile->groupText());
    clearStream(tile, false);
    if (tile->status() != StreamTile_VModel::SharedHidden)
        setDisplayed(m_displayedCount - 1);
    if (tile->status() != StreamTile_VModel::Idle)
        tile->setStatus(StreamTile_VModel::Idle);
    setCount(m_count - 1);
    const quint16 key = found->first;
    m_streams.erase(found);
    emit monitorSeatsChanged();
    closeWindow(key, windowClosing);
}

void SeatWatchModule::stopIfEmpty()
{
    if (m_count == 0 || m_displayedCount == 0)
        stop();
}

void SeatWatchModule::onMonitorClosing(QQuickCloseEvent *)
{
    qDebug() << "onMonitorClosing";
    QObject *window = sender();
    for (const auto &entry : m_windows) {
        if (entry.second.data() != window)
            continue;
        const quint16 key = entry.first;
        const auto found = m_streams.find(key);
        if (found != m_streams.end() && found->second->tile()->status() != StreamTile_VModel::Idle)
            release(found, true);
        else
            closeWindow(key, true);
        stopIfEmpty();
        return;
    }
}

void SeatWatchModule::stop()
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
        StreamTile_VModel *tile = watched->tile();
        unshare(watched);
        if (tile->status() != StreamTile_VModel::Idle)
            tile->setStatus(StreamTile_VModel::Idle);
        watched->stopReceiving();
        postState(watched->seat(), tile, StateKind::Stop, 0, 0);
        clearStream(tile, false);
        watched->endRelay();
    }
    m_hub.stop();
    m_streams.clear();
    emit monitorSeatsChanged();
    m_groups.clear();
    while (!m_windows.empty())
        closeWindow(m_windows.begin()->first, false);
    if (m_seatHost->vorelindKind() == activityKind())
        m_seatHost->endVorelind();
    if (m_files)
        m_files->restoreSeats();
    m_lastStreamId = 0;
}

void SeatWatchModule::setDisplayed(int count)
{
    if (count == m_displayedCount)
        return;
    m_displayedCount = count;
    emit displayedCountChanged();
}

void SeatWatchModule::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged();
}

void SeatWatchModule::attachRender(int row, int column, QObject *render)
{
    if (MonitorSeatStream *watched = watchedAt(row, column))
        watched->tile()->attachRender(render);
}

void SeatWatchModule::openWindow(MonitorSeatStream *watched)
{
    QObject *object = nullptr;
    if (m_engine) {
        QQmlComponent component(m_engine, QUrl(m_windowUrl));
        object = component.create();
        if (component.isError())
            qWarning() << "watch window" << m_windowUrl << component.errors();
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
    // Beside the windows open already, or cascaded over them, never over one another's caption
    // and never off the screen.
    QList<QRect> open;
    for (const auto &entry : m_windows) {
        auto *other = qobject_cast<QQuickWindow *>(entry.second.data());
        if (other && other != window && other->isVisible())
            open << other->geometry();
    }
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    window->setGeometry(WindowPlacement::place(screen->availableGeometry(), window->size(), window->minimumSize(), open));
    window->show();
    window->raise();
    window->requestActivate();
}

void SeatWatchModule::closeWindow(quint16 key, bool closing)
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
