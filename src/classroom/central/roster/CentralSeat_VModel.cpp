#include "classroom/central/roster/CentralSeat_VModel.h"

#include "files/distribute/central/DistributeItem_VModel.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "classroom/central/roster/Monitor_VModel.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "platform/VirtualKeys.h"

#include <QDebug>

#include <algorithm>
#include <vector>

CentralSeat_VModel::CentralSeat_VModel(QObject *parent)
    : CentralSeatDBModel(parent), m_monitor(new Monitor_VModel(this)), m_monitorCamera(new MonitorCamera_VModel(this))
{
    bindRecordClass(&CentralSeatDBModel::staticMetaObject);
    // The pages read the embedded tiles through the properties monitor and monitorCamera, which
    // QML can only follow once their pointer types are known.
    static const bool tileTypesKnown = (qRegisterMetaType<Monitor_VModel *>(), qRegisterMetaType<MonitorCamera_VModel *>(), true);
    Q_UNUSED(tileTypesKnown)
    m_responderRank = -1;
    m_voteRank = -1;
    m_trueOfFalseRank = -1;
    m_trueOfFalseResult = -1;
    m_videoStreamChecked = true;
    m_powerTimer.setInterval(1000);
    connect(&m_powerTimer, &QTimer::timeout, this, &CentralSeat_VModel::powerTimeout);
}

CentralSeat_VModel::~CentralSeat_VModel()
{
    qDeleteAll(m_handsUpLog);
    qDeleteAll(m_nameEditLog);
    clearDistributeItems();
}

QVariantList CentralSeat_VModel::distributeItems() const
{
    std::vector<DistributeItem_VModel *> rows;
    for (const auto &entry : m_distributeItems)
        rows.push_back(entry.second);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DistributeItem_VModel *a, const DistributeItem_VModel *b) { return a->order() < b->order(); });
    QVariantList list;
    for (DistributeItem_VModel *row : rows)
        list << QVariant::fromValue(row);
    return list;
}

DistributeItem_VModel *CentralSeat_VModel::distributeItem(quint32 identity) const
{
    const auto found = m_distributeItems.find(identity);
    return found == m_distributeItems.end() ? nullptr : found->second;
}

void CentralSeat_VModel::insertDistributeItem(quint32 identity, DistributeItem_VModel *item)
{
    DistributeItem_VModel *&slot = m_distributeItems[identity];
    if (slot != item)
        delete slot;
    slot = item;
}

void CentralSeat_VModel::clearDistributeItems()
{
    for (auto &entry : m_distributeItems)
        delete entry.second;
    m_distributeItems.clear();
}

void CentralSeat_VModel::setMacBind(const QString &value)
{
    {
        std::lock_guard<std::mutex> lock(m_seatMutex);
        m_macBind = value;
    }
    emit macBindChanged();
}

void CentralSeat_VModel::setIpBind(const QString &value)
{
    {
        std::lock_guard<std::mutex> lock(m_seatMutex);
        m_ipBind = value;
    }
    emit ipBindChanged();
}

bool CentralSeat_VModel::isIpLimited()
{
    return ipLimit();
}

bool CentralSeat_VModel::matchIp(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_seatMutex);
    return address == m_ipBind;
}

bool CentralSeat_VModel::isMacLimited()
{
    return macLimit();
}

bool CentralSeat_VModel::matchMac(const QString &mac)
{
    std::lock_guard<std::mutex> lock(m_seatMutex);
    return mac == m_macBind;
}

void CentralSeat_VModel::setScreenReported(bool value)
{
    if (m_screenReported == value)
        return;
    m_screenReported = value;
    emit screenReportedChanged();
}

void CentralSeat_VModel::setScreenUrl(const QString &value)
{
    if (m_screenUrl == value)
        return;
    m_screenUrl = value;
    emit screenUrlChanged();
}

void CentralSeat_VModel::setBatteryReported(bool value)
{
    if (m_batteryReported == value)
        return;
    m_batteryReported = value;
    emit batteryReportedChanged();
}

void CentralSeat_VModel::setAcLineStatus(int value)
{
    if (m_acLineStatus == value)
        return;
    m_acLineStatus = value;
    emit acLineStatusChanged();
}

void CentralSeat_VModel::setBatteryLifePercent(int value)
{
    if (m_batteryLifePercent == value)
        return;
    m_batteryLifePercent = value;
    emit batteryLifePercentChanged();
}

void CentralSeat_VModel::setChoices(const QList<int> &value)
{
    m_choices = value;
    m_choiceSet = QSet<int>(value.begin(), value.end());
    emit choicesChanged();
}

void CentralSeat_VModel::setVoteTime(qint64 value)
{
    m_voteTime = value;
    emit voteTimeChanged();
}

QVariantList CentralSeat_VModel::logHandsUp() const
{
    QVariantList list;
    for (InfoHandsUp_VModel *item : m_handsUpLog)
        list << QVariant::fromValue(item);
    return list;
}

QVariantList CentralSeat_VModel::logNameEdit() const
{
    QVariantList list;
    for (InfoNameEdit_VModel *item : m_nameEditLog)
        list << QVariant::fromValue(item);
    return list;
}

void CentralSeat_VModel::pushHandsUp(InfoHandsUp_VModel *item)
{
    m_handsUpLog.prepend(item);
    while (m_handsUpLog.size() > RequestLogLimit)
        delete m_handsUpLog.takeLast();
}

void CentralSeat_VModel::pushNameEdit(InfoNameEdit_VModel *item)
{
    m_nameEditLog.prepend(item);
    while (m_nameEditLog.size() > RequestLogLimit)
        delete m_nameEditLog.takeLast();
}

InfoHandsUp_VModel *CentralSeat_VModel::openHandsUp() const
{
    if (m_handsUpLog.isEmpty() || m_handsUpLog.first()->cancelTime() != 0)
        return nullptr;
    return m_handsUpLog.first();
}

InfoNameEdit_VModel *CentralSeat_VModel::openNameEdit() const
{
    if (m_nameEditLog.isEmpty() || m_nameEditLog.first()->cancelTime() != 0)
        return nullptr;
    return m_nameEditLog.first();
}

bool CentralSeat_VModel::hasLastSeenChange() const
{
    return (!ip().isEmpty() && ip() != lastIp()) || (!mac().isEmpty() && mac() != lastMac())
           || (!nameEditContent().isEmpty() && nameEditContent() != lastApplyName());
}

void CentralSeat_VModel::copyLastSeen()
{
    if (!ip().isEmpty() && ip() != lastIp())
        setLastIp(ip());
    if (!mac().isEmpty() && mac() != lastMac())
        setLastMac(mac());
    if (!nameEditContent().isEmpty() && nameEditContent() != lastApplyName())
        setLastApplyName(nameEditContent());
}

// ---- remote input ----

bool CentralSeat_VModel::postDirect(BasicCommand *command)
{
    return postDirect(command, m_monitor->runNumber());
}

bool CentralSeat_VModel::postDirect(BasicCommand *command, int runNumber)
{
    command->head.number = quint32(runNumber);
    if (command->write() && m_direct.post(command))
        return true;
    delete command;
    return false;
}

void CentralSeat_VModel::monitorMouseMove(float xRate, float yRate)
{
    auto *command = new MonitorMouseMoveCommand;
    command->head.type = WireConst::MonitorMouseMove;
    command->xRate = xRate;
    command->yRate = yRate;
    postDirect(command);
}

void CentralSeat_VModel::monitorMouseClick(float xRate, float yRate, bool isLeft, bool isDown)
{
    auto *command = new MonitorMouseClickCommand;
    command->head.type = WireConst::MonitorMouseClick;
    command->isLeft = isLeft;
    command->isDown = isDown;
    command->xRate = xRate;
    command->yRate = yRate;
    postDirect(command);
}

void CentralSeat_VModel::monitorKeyboard(int qtKey, int modifiers, bool isDown)
{
    const int key = qtKeyToVirtualKey(qtKey);
    if (key < 1)
        return;
    auto *command = new MonitorKeyboardCommand;
    command->head.type = WireConst::MonitorKeyboard;
    command->key = quint32(key);
    command->isDown = isDown;
    command->ctrl = (modifiers & Qt::ControlModifier) != 0;
    command->shift = (modifiers & Qt::ShiftModifier) != 0;
    command->alt = (modifiers & Qt::AltModifier) != 0;
    qDebug() << "monitorKey c" << qtKey << command->ctrl << command->shift << command->alt;
    postDirect(command);
}

// ---- power countdown ----

void CentralSeat_VModel::powerStart()
{
    if (m_powerRemains != PowerCountdownSeconds) {
        m_powerRemains = PowerCountdownSeconds;
        emit powerRemainsChanged();
    }
    m_powerTimer.stop();
    m_powerTimer.start();
}

void CentralSeat_VModel::powerTimeout()
{
    --m_powerRemains;
    emit powerRemainsChanged();
    if (m_powerRemains > 0)
        return;
    m_powerTimer.stop();
    if (m_powerState != PowerNone)
        setPowerState(PowerNone);
}

void CentralSeat_VModel::powerStop()
{
    if (m_powerRemains != 0) {
        m_powerRemains = 0;
        emit powerRemainsChanged();
    }
    m_powerTimer.stop();
}

// ---- camera focus ----

void CentralSeat_VModel::focusBegin(double x, double y, double width, double height)
{
    m_monitorCamera->updateFocus(x, y, width, height);
    if (m_monitorCamera->focusWidth() <= 0)
        return;
    auto *command = new CameraFocusCommand;
    command->head.type = WireConst::CameraFocus;
    command->x = quint32(m_monitorCamera->focusX());
    command->y = quint32(m_monitorCamera->focusY());
    command->width = quint32(m_monitorCamera->focusWidth());
    command->height = quint32(m_monitorCamera->focusHeight());
    postDirect(command, m_monitorCamera->runNumber());
}

void CentralSeat_VModel::focusEnd()
{
    auto *command = new BasicCommand;
    command->head.type = WireConst::CameraFocusEnd;
    postDirect(command, m_monitorCamera->runNumber());
}
