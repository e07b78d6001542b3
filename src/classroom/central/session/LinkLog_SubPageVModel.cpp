#include "classroom/central/session/LinkLog_SubPageVModel.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/session/LinkLog_PageItem.h"
#include "core/GeneralListModel.h"
#include "core/QmlSingleton.h"
#include "history/LogGlobal.h"

LinkLog_SubPageVModel::LinkLog_SubPageVModel(QObject *parent)
    : QObject(parent), m_model(std::make_unique<GeneralListModel<LinkLog_PageItem>>(&m_rows, "LinkLogType"))
{
}

LinkLog_SubPageVModel::~LinkLog_SubPageVModel()
{
    componentUnload();
    m_model.reset();
    qDeleteAll(m_rows);
}

void LinkLog_SubPageVModel::setServices(SeatDispatchService *dispatch, MemberPart *roster)
{
    m_dispatch = dispatch;
    m_roster = roster;
}

QVariant LinkLog_SubPageVModel::linkLogs() const
{
    return m_model->toVariant();
}

void LinkLog_SubPageVModel::componentLoad()
{
    if (!m_dispatch)
        m_dispatch = qmlSingletonOf<SeatDispatchService>(this, "SeatDispatchService");
    if (!m_roster)
        m_roster = qmlSingletonOf<MemberPart>(this, "MemberPart");
    if (!m_clocker)
        m_clocker = &LogGlobal::instance();
    if (!m_dispatch)
        return;
    m_dispatch->setLinkLogPage(this);
    m_registered = true;
    const qint64 identity = m_clocker->identity();
    if (m_dispatch->started() && identity > 0)
        sessionStarted(identity);
}

void LinkLog_SubPageVModel::componentUnload()
{
    if (m_registered && m_dispatch && m_dispatch->linkLogPage() == this)
        m_dispatch->setLinkLogPage(nullptr);
    m_registered = false;
}

void LinkLog_SubPageVModel::sessionStarted(qint64 identity)
{
    m_currentIdentity = QStringLiteral("%1").arg(identity);
    emit currentIdentityChanged();
    m_seats.clear();
    if (!m_roster)
        return;
    const QList<CentralSeat_VModel *> seats = m_roster->seatList();
    for (const CentralSeat_VModel *seat : seats)
        m_seats.insert(keyOf(seat->row(), seat->column()), SeatRecord{seat->row(), seat->column(), seat->name()});
}

void LinkLog_SubPageVModel::seatOnline(int row, int column, qint64 time)
{
    seatEvent(row, column, time, true);
}

void LinkLog_SubPageVModel::seatOffline(int row, int column, qint64 time)
{
    seatEvent(row, column, time, false);
}

void LinkLog_SubPageVModel::deleteRows()
{
    m_current.clear();
    if (m_rows.isEmpty())
        return;
    m_model->beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_model->endResetModel();
}

void LinkLog_SubPageVModel::seatEvent(int row, int column, qint64 time, bool online)
{
    if (m_currentIdentity != m_logIdentity) {
        deleteRows();
        m_logIdentity = m_currentIdentity;
        emit logIdentityChanged();
    }
    const quint16 key = keyOf(row, column);
    const QString name = m_seats.value(key).name;

    LinkLog_PageItem *current = m_current.value(key, nullptr);
    if (current && time - current->endTime() < MergeGapMs) {
        current->setEndTime(time);
        current->setOnline(online);
        current->setCount(current->count() + 1);
        const int index = m_rows.indexOf(current);
        if (index > 0) {
            m_model->beginMoveRows(QModelIndex(), index, index, QModelIndex(), 0);
            m_rows.move(index, 0);
            m_model->endMoveRows();
        }
        const QModelIndex top = m_model->index(0);
        emit m_model->dataChanged(top, top,
                                  {int(LinkLog_PageItem::LinkLogType::online), int(LinkLog_PageItem::LinkLogType::endTime),
                                   int(LinkLog_PageItem::LinkLogType::count)});
        return;
    }
    // A row whose gap is too long stays in the list; the seat's next events start a new one.
    auto *fresh = new LinkLog_PageItem;
    fresh->setRow(row);
    fresh->setColumn(column);
    fresh->setCount(1);
    fresh->setOnline(online);
    fresh->setBeginTime(time);
    fresh->setEndTime(time);
    fresh->setSeatName(name);
    m_model->beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(fresh);
    m_model->endInsertRows();
    m_current.insert(key, fresh);
}

void LinkLog_SubPageVModel::clear()
{
    if (m_dispatch && m_dispatch->started())
        return;
    deleteRows();
    if (!m_logIdentity.isEmpty()) {
        m_logIdentity.clear();
        emit logIdentityChanged();
    }
    if (!m_currentIdentity.isEmpty()) {
        m_currentIdentity.clear();
        emit currentIdentityChanged();
    }
}
