#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "core/ConfigHelper.h"
#include "media/receive/RtpPackManager.h"
#include "net/base/DispatchCounter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

class BasicCommand;
class CentralSeat_VModel;
class FtpHostWorker;
class MemberPart;
class MonitorSeatStream;
class QQmlEngine;
class QQuickCloseEvent;
class SeatHostWorker;
class StreamResponseCommand;
class StreamTile_VModel;
class TransUdper;

// The teacher's watch over a stream of seats (their desktops or their cameras), an activity of its
// own while any seat is watched: at most ten seats watched, at most five of them in open windows. A
// watched seat streams to the central; sharing it passes the stream to chosen seats, which present
// it from its multicast group and repair it from the central or from each other as the stream's
// relay planner says; a hidden seat keeps streaming for them without a window. Run numbers tell
// each seat's current stream from an earlier one at both ends. What the two watches differ in (the
// activity kind, the tile of the seat, the commands) the derived module says. Everything here runs
// in the GUI thread.
class SeatWatchModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(int displayedCount READ displayedCount NOTIFY displayedCountChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList monitorSeats READ monitorSeats NOTIFY monitorSeatsChanged)
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
public:
    static constexpr int MaxDisplayed = 5;
    static constexpr int MaxWatched = 10;

    SeatWatchModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files, TransUdper *udper,
                    MemberPart *roster, QObject *parent = nullptr);
    // The derived module stops the watch in its own destructor (stopping sends its commands).
    ~SeatWatchModule() override;

    // The engine the watch windows are made on; without one a displayed seat has no window.
    void setEngine(QQmlEngine *engine) { m_engine = engine; }

    bool started() const { return m_started; }
    int displayedCount() const { return m_displayedCount; }
    int count() const { return m_count; }
    QVariantList monitorSeats() const;
    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }

    // Empty when the seat is watched (or its window came to the front), else why not.
    Q_INVOKABLE QString start(int row, int column);
    Q_INVOKABLE void stop();
    // The class session's end stops the watch; the derived module registers the seats' commands
    // it takes (takeRoutes).
    void sessionEnded() override { stop(); }
    Q_INVOKABLE void remove(int row, int column);
    Q_INVOKABLE void hide(int row, int column);
    // Empty when the hidden seat is shown again, else why not (five windows are open).
    Q_INVOKABLE QString show(int row, int column);
    Q_INVOKABLE void prepareShare(int row, int column);
    Q_INVOKABLE void completeShare(int row, int column);
    Q_INVOKABLE void changeShare(int row, int column);
    Q_INVOKABLE void updateAllCheckStatus();
    Q_INVOKABLE void updateAllCheck(int row, int column);
    // The window's renderer shows the watched seat's pictures from now on (no copy through script).
    Q_INVOKABLE void attachRender(int row, int column, QObject *render);

    // For reports and tests.
    MonitorSeatStream *streamOf(int row, int column) const;
    bool hasWindow(int row, int column) const;
    QObject *windowOf(int row, int column) const;
    QSet<QString> groups() const { return m_groups; }
    float factor() const { return m_factor; }
    RtpPackManager &hub() { return m_hub; }
    // Where the next stream ids follow on from; tests reach the ids' restart near 2^32 with it.
    void setLastStreamId(quint32 id) { m_lastStreamId = id; }

signals:
    void startedChanged();
    void displayedCountChanged();
    void countChanged();
    void monitorSeatsChanged();
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();

public slots:
    void onMonitorClosing(QQuickCloseEvent *close);

protected:
    // What a state command tells its seat: stop streaming or presenting (Stop), stream the seat's
    // own picture to the central or, with a group, to the group (Watch), present another seat's
    // stream from the group (Present).
    enum class StateKind { Stop, Watch, Present };

    virtual int activityKind() const = 0;
    virtual ConfigHelper::BitrateInfoTypes bitrateKey() const = 0;
    virtual StreamTile_VModel *tileOf(CentralSeat_VModel *seat) const = 0;
    // The state command about `source`'s stream (its run number goes into the header); null when
    // there is nothing to say.
    virtual BasicCommand *stateCommand(StreamTile_VModel *source, StateKind kind, quint32 group,
                                       quint32 streamId) const = 0;
    // The answer to a seat's request, with its code.
    virtual StreamResponseCommand *responseCommand() const = 0;
    // The tile's stream is gone: at the start of a watch (watching) or at its end.
    virtual void clearStream(StreamTile_VModel *tile, bool watching) = 0;
    // start() for a seat watched already, before its window comes to the front.
    virtual void rewatch(MonitorSeatStream *watched) { Q_UNUSED(watched) }

    // A watched seat's sender listens on `port` for the stream of run `number`: the stream gets a
    // fresh id (`assign` gives it to the tile), the receive chain and planner restart, the seats
    // presenting it are told, and the seat learns the id and where to send.
    void acceptRequest(int row, int column, quint32 number, quint16 port,
                       const std::function<void(MonitorSeatStream *, quint32)> &assign);
    void postState(CentralSeat_VModel *seat, StreamTile_VModel *source, StateKind kind, quint32 group,
                   quint32 streamId);
    MonitorSeatStream *watchedAt(int row, int column) const;
    MemberPart *roster() const { return m_roster; }
    FtpHostWorker *files() const { return m_files; }
    RtpPackManager *hubPointer() { return &m_hub; }
    quint16 payloadSize() const { return m_payloadSize; }

private:
    using Streams = std::map<quint16, std::unique_ptr<MonitorSeatStream>>;

    CentralSeat_VModel *chooseSeat(int row, int column) const;
    QString displayLimitText() const;
    quint32 newStreamId();
    QString takeGroup(quint32 *address);
    // The seats that stopped presenting the watched seat's stream.
    QList<CentralSeat_VModel *> unshare(MonitorSeatStream *watched);
    // A shared seat that no seat presents any more streams to the central only again.
    void settleShare(MonitorSeatStream *watched);
    // The end of one seat's watch (the teacher's "关闭", or the window closed by its frame).
    void release(Streams::iterator found, bool windowClosing);
    void stopIfEmpty();
    void setDisplayed(int count);
    void setCount(int count);
    void openWindow(MonitorSeatStream *watched);
    void closeWindow(quint16 key, bool closing);

    QString m_windowUrl;
    SeatHostWorker *m_seatHost;
    FtpHostWorker *m_files;
    TransUdper *m_udper;
    MemberPart *m_roster;
    QQmlEngine *m_engine = nullptr;

    DispatchCounter m_relayCounter;
    // The receive hub of every watched stream; it runs while a stream is received.
    RtpPackManager m_hub;
    Streams m_streams;
    // One per displayed seat; null where there is no engine to make it on.
    std::map<quint16, QPointer<QObject>> m_windows;
    QSet<QString> m_groups;
    quint16 m_payloadSize;
    int m_nextOrder = 0;
    float m_factor = 1.0f;
    quint32 m_lastStreamId = 0;
    bool m_started = false;
    int m_displayedCount = 0;
    int m_count = 0;
    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
};
