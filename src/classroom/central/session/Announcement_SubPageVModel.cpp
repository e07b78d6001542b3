#include "classroom/central/session/Announcement_SubPageVModel.h"

#include "core/DbSession.h"
#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/AnnouncementHelper.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"
#include "history/LogGlobal.h"

#include <QDebug>

namespace {

// Trailing blanks (U+0020 only) go; a text of blanks alone stays as it is.
QString withoutTrailingSpaces(const QString &text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == 0 ? text : text.left(end);
}

} // namespace

Announcement_SubPageVModel::Announcement_SubPageVModel(QObject *parent) : QObject(parent) {}

Announcement_SubPageVModel::~Announcement_SubPageVModel()
{
    clearRows();
}

void Announcement_SubPageVModel::setServices(SeatDispatchService *dispatch, MemberPart *roster)
{
    m_dispatch = dispatch;
    m_roster = roster;
}

QSqlDatabase Announcement_SubPageVModel::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

QVariantList Announcement_SubPageVModel::announcements() const
{
    QVariantList list;
    for (HistoryDBModel *row : m_rows)
        list << QVariant::fromValue(row);
    return list;
}

void Announcement_SubPageVModel::setEditAnnouncementTag(const QString &value)
{
    m_editTag = value;
    emit editAnnouncementTagChanged();
}

void Announcement_SubPageVModel::setEditAnnouncementTitle(const QString &value)
{
    m_editTitle = value;
    emit editAnnouncementTitleChanged();
}

void Announcement_SubPageVModel::setEditAnnouncementContent(const QString &value)
{
    m_editContent = value;
    emit editAnnouncementContentChanged();
}

bool Announcement_SubPageVModel::sessionRunning() const
{
    return m_dispatch && m_dispatch->started();
}

// The displayed key (empty: none) to every seat and onto the session's Begin entry.
void Announcement_SubPageVModel::publish(const QString &key)
{
    if (!sessionRunning())
        return;
    if (m_roster)
        m_roster->sendAnnouncement(key);
    if (m_log && !m_log->setAnnouncement(key))
        qWarning() << "announcement not recorded";
}

void Announcement_SubPageVModel::componentLoad()
{
    if (!m_dispatch)
        m_dispatch = qmlSingletonOf<SeatDispatchService>(this, "SeatDispatchService");
    if (!m_roster)
        m_roster = qmlSingletonOf<MemberPart>(this, "MemberPart");
    if (!m_log)
        m_log = &LogGlobal::instance();
    if (!m_fileHost) {
        if (MenuArgPart *menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart"))
            m_fileHost = menuArg->ftpHost();
    }
    if (!m_store) {
        StorageGlobal &storage = StorageGlobal::instance();
        m_store = std::make_unique<AnnouncementHelper>(QStringLiteral("Announcement"));
        m_store->setDatabase(database());
        m_store->setRoot(m_root.isEmpty() ? storage.collectContent()->ftpServerDir() : m_root);
        m_store->bindHost(m_fileHost, storage.receiveContent()->ftpClientDir(), LogGlobal::Begin);
    }
    refreshList();
}

void Announcement_SubPageVModel::clearRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
}

void Announcement_SubPageVModel::refreshList()
{
    clearRows();
    HistoryHelper history;
    history.setDatabase(database());
    history.loadByType(HistoryType, m_rows, true);
    emit announcementsChanged();
    int flagged = -1;
    for (int i = 0; i < m_rows.size() && flagged < 0; ++i) {
        if (m_rows.at(i)->flag())
            flagged = i;
    }
    loadAnnouncement(flagged);
}

HistoryDBModel *Announcement_SubPageVModel::rowById(qlonglong id) const
{
    if (id <= 0)
        return nullptr;
    for (HistoryDBModel *row : m_rows) {
        if (row->id() == id)
            return row;
    }
    return nullptr;
}

bool Announcement_SubPageVModel::storeColumns(HistoryDBModel &row, const QStringList &columns)
{
    const bool ok = DbSession(database()).update(row, columns);
    if (!ok)
        qWarning() << "announcement row not stored";
    return ok;
}

void Announcement_SubPageVModel::clearDisplayed()
{
    m_displayedId = 0;
    m_displayedTag.clear();
    m_displayedTitle.clear();
    m_displayedContent.clear();
    emit displayedAnnouncementTagChanged();
    emit displayedAnnouncementTitleChanged();
    emit displayedAnnouncementContentChanged();
}

void Announcement_SubPageVModel::loadAnnouncement(int index)
{
    if (index < 0 || index >= m_rows.size()) {
        clearDisplayed();
        return;
    }
    HistoryDBModel *row = m_rows.at(index);
    if (m_store)
        m_store->read(*row, m_displayedTitle, m_displayedContent);
    if (m_displayedId > 0) {
        HistoryDBModel *previous = rowById(m_displayedId);
        if (previous && previous != row && previous->flag()) {
            previous->setFlag(false);
            storeColumns(*previous, {QStringLiteral("flag")});
        }
    }
    if (!row->flag()) {
        row->setFlag(true);
        storeColumns(*row, {QStringLiteral("flag")});
        publish(row->content());
    }
    m_displayedId = row->id();
    m_displayedTag = row->title();
    emit displayedAnnouncementTagChanged();
    emit displayedAnnouncementTitleChanged();
    emit displayedAnnouncementContentChanged();
}

void Announcement_SubPageVModel::unloadAnnouncement(int index)
{
    if (index >= 0 && index < m_rows.size() && m_rows.at(index)->flag()) {
        HistoryDBModel *row = m_rows.at(index);
        row->setFlag(false);
        storeColumns(*row, {QStringLiteral("flag")});
        publish(QString());
    }
    clearDisplayed();
}

void Announcement_SubPageVModel::editAnnouncement(qlonglong id)
{
    HistoryDBModel *row = rowById(id);
    if (id != 0 && !row)
        return;
    m_editId = id;
    emit editAnnouncementIdChanged();
    if (row) {
        m_editTag = row->title();
        if (m_store)
            m_store->read(*row, m_editTitle, m_editContent);
    } else {
        m_editTag.clear();
        m_editTitle.clear();
        m_editContent.clear();
    }
    emit editAnnouncementTagChanged();
    emit editAnnouncementTitleChanged();
    emit editAnnouncementContentChanged();
}

void Announcement_SubPageVModel::saveAnnouncement()
{
    if (!m_store)
        return;
    m_editTag = m_editTag.trimmed();
    m_editTitle = withoutTrailingSpaces(m_editTitle);
    m_editContent = withoutTrailingSpaces(m_editContent);

    if (m_editId == 0) {
        auto row = std::make_unique<HistoryDBModel>();
        row->setType(HistoryType);
        row->setTitle(m_editTag);
        row->setFlag(false);
        row->setIsDeleted(false);
        row->setNumber(m_rows.isEmpty() ? 0 : m_rows.first()->number() + 1);
        if (!m_store->save(*row, m_editTitle, m_editContent)) {
            qWarning() << "announcement file not written";
            return;
        }
        HistoryHelper history;
        history.setDatabase(database());
        if (history.save(*row) <= 0) {
            // The file may serve no row now; it goes unless another row or entry names it.
            releaseIfUnlisted(row->content());
            return;
        }
        m_rows.prepend(row.release());
        emit announcementsChanged();
        return;
    }

    HistoryDBModel *row = rowById(m_editId);
    if (!row)
        return;
    const QString oldKey = row->content();
    const QString oldTitle = row->title();
    row->setTitle(m_editTag);
    if (!m_store->save(*row, m_editTitle, m_editContent)) {
        row->setTitle(oldTitle);
        qWarning() << "announcement file not written";
        return;
    }
    if (!storeColumns(*row, QStringList())) {
        row->setTitle(oldTitle);
        row->setContent(oldKey);
        return;
    }
    if (row->content() != oldKey)
        releaseIfUnlisted(oldKey);
    if (row->flag()) {
        m_displayedTitle = m_editTitle;
        m_displayedContent = m_editContent;
        emit displayedAnnouncementTitleChanged();
        emit displayedAnnouncementContentChanged();
        publish(row->content());
    }
}

void Announcement_SubPageVModel::deleteAnnouncement(qlonglong id)
{
    HistoryDBModel *row = rowById(id);
    if (!row)
        return;
    const bool displayed = row->flag();
    row->setIsDeleted(true);
    row->setFlag(false);
    if (!storeColumns(*row, {QStringLiteral("isDeleted"), QStringLiteral("flag")})) {
        row->setIsDeleted(false);
        row->setFlag(displayed);
        return;
    }
    m_rows.removeOne(row);
    releaseIfUnlisted(row->content());
    delete row;
    emit announcementsChanged();
    if (displayed) {
        m_displayedTitle.clear();
        m_displayedContent.clear();
        emit displayedAnnouncementTitleChanged();
        emit displayedAnnouncementContentChanged();
        publish(QString());
    }
}

void Announcement_SubPageVModel::releaseIfUnlisted(const QString &key)
{
    if (key.isEmpty() || !m_store)
        return;
    for (const HistoryDBModel *row : qAsConst(m_rows)) {
        if (row->content() == key)
            return;
    }
    m_store->removeIfUnused(true, key);
}
