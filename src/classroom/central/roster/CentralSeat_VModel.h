#pragma once

#include "classroom/central/roster/CentralSeatDBModel.h"
#include "core/PropertyMacro.h"
#include "files/distribute/central/IDistributeSeat.h"
#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/boxes/ContextChannel.h"
#include "net/link/ISeatLimit.h"
#include "net/wire/SeatPosition.h"

#include <QList>
#include <QSet>
#include <QTimer>
#include <QVariantList>

#include <map>

#include <mutex>

class DistributeItem_VModel;
class InfoHandsUp_VModel;
class BasicCommand;
class InfoNameEdit_VModel;
class MonitorCamera_VModel;
class Monitor_VModel;

// The teacher's view of one seat of the loaded team: its stored record, its link state and
// reports, its open requests, its answers in the running activity and its per-seat queues. The
// session tick writes the link and request state; the link threads read the login bindings
// through ISeatLimit. It turns the teacher's remote-input gestures into commands for the seat and
// mirrors the seat's three-second delay before a shutdown or restart. It keeps the seat's
// per-file rows of the latest file distribution, which the distribution driver writes through
// IDistributeSeat.
class CentralSeat_VModel : public CentralSeatDBModel, public ISeatLimit, public IDistributeSeat
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, online, setOnline)
    KESTRANEL_PROPERTY(bool, selected, setSelected)
    KESTRANEL_PROPERTY(QString, ip, setIp)
    KESTRANEL_PROPERTY(QString, mac, setMac)
    KESTRANEL_PROPERTY(bool, handsUp, setHandsUp)
    KESTRANEL_PROPERTY(int, handsUpNumber, setHandsUpNumber)
    Q_PROPERTY(QVariantList logHandsUp READ logHandsUp NOTIFY logHandsUpChanged)
    Q_PROPERTY(QVariantList logNameEdit READ logNameEdit NOTIFY logNameEditChanged)
    KESTRANEL_PROPERTY(bool, nameEdit, setNameEdit)
    KESTRANEL_PROPERTY(QString, nameEditContent, setNameEditContent)
    KESTRANEL_PROPERTY(int, nameEditNumber, setNameEditNumber)
    Q_PROPERTY(bool screenReported READ screenReported WRITE setScreenReported NOTIFY screenReportedChanged)
    Q_PROPERTY(QString screenUrl READ screenUrl WRITE setScreenUrl NOTIFY screenUrlChanged)
    Q_PROPERTY(bool batteryReported READ batteryReported WRITE setBatteryReported NOTIFY batteryReportedChanged)
    Q_PROPERTY(int acLineStatus READ acLineStatus WRITE setAcLineStatus NOTIFY acLineStatusChanged)
    Q_PROPERTY(int batteryLifePercent READ batteryLifePercent WRITE setBatteryLifePercent NOTIFY batteryLifePercentChanged)
    KESTRANEL_PROPERTY(bool, waitToSignIn, setWaitToSignIn)
    KESTRANEL_PROPERTY(int, responderRank, setResponderRank)
    KESTRANEL_PROPERTY(int, voteRank, setVoteRank)
    Q_PROPERTY(QList<int> choices READ choices WRITE setChoices NOTIFY choicesChanged)
    KESTRANEL_PROPERTY(int, trueOfFalseRank, setTrueOfFalseRank)
    KESTRANEL_PROPERTY(int, trueOfFalseResult, setTrueOfFalseResult)
    KESTRANEL_PROPERTY(qlonglong, trueOfFalseTime, setTrueOfFalseTime)
    KESTRANEL_PROPERTY(qlonglong, distributeReceivedCount, setDistributeReceivedCount)
    KESTRANEL_PROPERTY(qlonglong, distributeTotalCount, setDistributeTotalCount)
    Q_PROPERTY(QVariantList distributeItems READ distributeItems NOTIFY distributeItemsChanged)
    Q_PROPERTY(Monitor_VModel *monitor READ monitor CONSTANT)
    Q_PROPERTY(MonitorCamera_VModel *monitorCamera READ monitorCamera CONSTANT)
    KESTRANEL_PROPERTY(int, systemType, setSystemType)
    Q_PROPERTY(int powerRemains READ powerRemains NOTIFY powerRemainsChanged)
    KESTRANEL_PROPERTY(int, powerState, setPowerState)
    KESTRANEL_PROPERTY(bool, videoStreaming, setVideoStreaming)
    KESTRANEL_PROPERTY(bool, videoStreamChecked, setVideoStreamChecked)
public:
    // At most this many requests stay in each request log.
    static constexpr int RequestLogLimit = 10;
    // The seat waits this long before it powers off or restarts; the tile counts along.
    static constexpr int PowerCountdownSeconds = 3;
    enum PowerState { PowerNone = 0, PowerShuttingDown = 1, PowerRestarting = 2 };

    explicit CentralSeat_VModel(QObject *parent = nullptr);
    ~CentralSeat_VModel() override;

    SeatPosition position() const { return SeatPosition(quint8(row()), quint8(column())); }

    // The bindings the login check compares, written under the seat lock.
    void setMacBind(const QString &value) override;
    void setIpBind(const QString &value) override;

    bool isIpLimited() override;
    bool matchIp(const QString &address) override;
    bool isMacLimited() override;
    bool matchMac(const QString &mac) override;

    bool screenReported() const { return m_screenReported; }
    void setScreenReported(bool value);
    QString screenUrl() const { return m_screenUrl; }
    void setScreenUrl(const QString &value);
    bool batteryReported() const { return m_batteryReported; }
    void setBatteryReported(bool value);
    int acLineStatus() const { return m_acLineStatus; }
    void setAcLineStatus(int value);
    int batteryLifePercent() const { return m_batteryLifePercent; }
    void setBatteryLifePercent(int value);

    QList<int> choices() const { return m_choices; }
    void setChoices(const QList<int> &value);
    bool hasChoice(int index) const { return m_choiceSet.contains(index); }
    qint64 voteTime() const { return m_voteTime; }
    void setVoteTime(qint64 value);

    // Newest first; the tile owns the items.
    QVariantList logHandsUp() const;
    QVariantList logNameEdit() const;
    const QList<InfoHandsUp_VModel *> &handsUpLog() const { return m_handsUpLog; }
    const QList<InfoNameEdit_VModel *> &nameEditLog() const { return m_nameEditLog; }
    // Puts the request first and drops (deletes) the oldest beyond the limit; no signal.
    void pushHandsUp(InfoHandsUp_VModel *item);
    void pushNameEdit(InfoNameEdit_VModel *item);
    // The newest request when it is still open (cancelTime 0), else null.
    InfoHandsUp_VModel *openHandsUp() const;
    InfoNameEdit_VModel *openNameEdit() const;

    // The distribution rows of the latest round, one per file, sorted by their order.
    QVariantList distributeItems() const;
    // The row of a file, null when the round has none for it.
    DistributeItem_VModel *distributeItem(quint32 identity) const;
    const std::map<quint32, DistributeItem_VModel *> &distributeItemMap() const { return m_distributeItems; }
    // Takes the row; one that the file already had is deleted. No signal.
    void insertDistributeItem(quint32 identity, DistributeItem_VModel *item);
    // Deletes every row. No signal.
    void clearDistributeItems();

    // The seat as the distribution driver sees it.
    SeatPosition seatPosition() const override { return position(); }
    bool seatOnline() const override { return online(); }
    CallbackVorelind &roundQueue() override { return m_vorelind; }
    CallbackDirect &directQueue() override { return m_direct; }
    ContextChannel &linkContext() override { return m_context; }
    DistributeItem_VModel *progressRow(quint32 identity) const override { return distributeItem(identity); }
    void insertProgressRow(quint32 identity, DistributeItem_VModel *row) override { insertDistributeItem(identity, row); }
    void clearProgressRows() override { clearDistributeItems(); }
    void progressRowsChanged() override { emit distributeItemsChanged(); }
    void setProgressTotal(qlonglong pieces) override { setDistributeTotalCount(pieces); }
    void setProgressReceived(qlonglong pieces) override { setDistributeReceivedCount(pieces); }

    Monitor_VModel *monitor() const { return m_monitor; }
    MonitorCamera_VModel *monitorCamera() const { return m_monitorCamera; }

    // Remote input on the seat, positions as fractions (0 to 1) of the seat's screen. Each goes to
    // the seat's direct queue with the monitor tile's run number; nothing is kept for a seat that
    // is away.
    Q_INVOKABLE void monitorMouseMove(float xRate, float yRate);
    Q_INVOKABLE void monitorMouseClick(float xRate, float yRate, bool isLeft, bool isDown);
    // Qt key and modifiers; a key without a virtual-key code sends nothing.
    Q_INVOKABLE void monitorKeyboard(int qtKey, int modifiers, bool isDown);

    // The teacher's press on the seat's camera picture (the point and the view's size) and its
    // release: the camera tile's focus area goes to the seat (178), the release ends it (179), both
    // with the camera tile's run number. Nothing goes before a picture was shown.
    Q_INVOKABLE void focusBegin(double x, double y, double width, double height);
    Q_INVOKABLE void focusEnd();

    int powerRemains() const { return m_powerRemains; }
    Q_INVOKABLE void powerStart();
    Q_INVOKABLE void powerStop();
    bool powerCounting() const { return m_powerTimer.isActive(); }

    ContextChannel &context() { return m_context; }
    CallbackDirect &direct() { return m_direct; }
    CallbackVorelind &vorelind() { return m_vorelind; }
    CallbackState &state() { return m_state; }
    CallbackCoopName &coopName() { return m_coopName; }
    CallbackSignIn &signIn() { return m_signIn; }

    // The live address, MAC or applied name differs from what the record keeps of the last login.
    bool hasLastSeenChange() const;
    // Copies each such live value into the record.
    void copyLastSeen();

public slots:
    void powerTimeout();

signals:
    void powerRemainsChanged();
    void logHandsUpChanged();
    void logNameEditChanged();
    void distributeItemsChanged();
    void screenReportedChanged();
    void screenUrlChanged();
    void batteryReportedChanged();
    void acLineStatusChanged();
    void batteryLifePercentChanged();
    void choicesChanged();
    void voteTimeChanged();

private:
    // Queues the written command on the direct queue; deletes it when the seat is away.
    bool postDirect(BasicCommand *command);
    bool postDirect(BasicCommand *command, int runNumber);

    ContextChannel m_context;
    CallbackDirect m_direct;
    CallbackVorelind m_vorelind;
    CallbackState m_state;
    CallbackCoopName m_coopName;
    CallbackSignIn m_signIn;
    QList<InfoHandsUp_VModel *> m_handsUpLog;
    QList<InfoNameEdit_VModel *> m_nameEditLog;
    std::map<quint32, DistributeItem_VModel *> m_distributeItems;
    Monitor_VModel *m_monitor;
    MonitorCamera_VModel *m_monitorCamera;
    QTimer m_powerTimer;
    int m_powerRemains = 0;
    bool m_screenReported = false;
    QString m_screenUrl;
    bool m_batteryReported = false;
    int m_acLineStatus = 0;
    int m_batteryLifePercent = 0;
    QList<int> m_choices;
    QSet<int> m_choiceSet;
    qint64 m_voteTime = 0;
    // Guards m_macBind and m_ipBind, which the link threads compare during a login.
    mutable std::mutex m_seatMutex;
};
