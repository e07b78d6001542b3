#include "history/Record_PageVModel.h"

#include "core/ConfigHelper.h"
#include "core/DbSession.h"
#include "core/GeneralListModel.h"
#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "files/link/DownloadResumeRecord.h"
#include "history/AnnouncementHelper.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"
#include "history/LogGlobal.h"
#include "history/Record_PageItem.h"
#include "history/RecordFiles.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMetaEnum>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString itemTable = QStringLiteral("LogItem");
const QString keyTail = QStringLiteral(" and identity = :identity and batch=:batch and number=:number ");

// The detail tables of each entry type, deleted with their entry.
QStringList detailTables(int logType)
{
    switch (logType) {
    case LogGlobal::Begin:
        return {QStringLiteral("LogBegin")};
    case LogGlobal::SignIn:
        return {QStringLiteral("LogSignIn")};
    case LogGlobal::SignInActivty:
        return {QStringLiteral("LogSignInActivity"), QStringLiteral("LogSignInActivitySubmit")};
    case LogGlobal::Responder:
        return {QStringLiteral("LogResponder")};
    case LogGlobal::ResponderActivty:
        return {QStringLiteral("LogResponderActivity"), QStringLiteral("LogResponderActivitySubmit")};
    case LogGlobal::Vote:
        return {QStringLiteral("LogVote"), QStringLiteral("LogVoteOption")};
    case LogGlobal::VoteActivty:
        return {QStringLiteral("LogVoteActivity"), QStringLiteral("LogVoteActivityOption"),
                QStringLiteral("LogVoteActivitySubmit")};
    case LogGlobal::TrueOrFalse:
        return {QStringLiteral("LogTrueOrFalse")};
    case LogGlobal::TrueOrFalseActivty:
        return {QStringLiteral("LogTrueOrFalseActivity"), QStringLiteral("LogTrueOrFalseActivitySubmit")};
    case LogGlobal::End:
        return {QStringLiteral("LogEnd")};
    default:
        return {};
    }
}

// Local midnight of a "yyyy-MM-dd" text; invalid when the text is no such date.
QDateTime midnightOf(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::LocalTime) : QDateTime();
}

} // namespace

Record_PageVModel::Record_PageVModel(QObject *parent)
    : QObject(parent), m_model(std::make_unique<GeneralListModel<Record_PageItem>>(&m_rows, "RecordDataType"))
{
    m_typeValues << 0;
    const QMetaEnum types = QMetaEnum::fromType<LogGlobal::LogTypes>();
    for (int i = 0; i < types.keyCount(); ++i)
        m_typeValues << types.value(i);
}

Record_PageVModel::~Record_PageVModel()
{
    m_model.reset();
    qDeleteAll(m_rows);
}

QSqlDatabase Record_PageVModel::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

QVariant Record_PageVModel::records() const
{
    return m_model->toVariant();
}

QStringList Record_PageVModel::recordTypes() const
{
    QStringList texts;
    for (int value : m_typeValues)
        texts << QString::number(value);
    return texts;
}

// ---- live filters ----

void Record_PageVModel::setIdentityStr(const QString &value)
{
    qDebug() << "Record_PageVModel::setIdentityStr" << value;
    m_identityStr = value;
    emit identityStrChanged();
}

void Record_PageVModel::setRecordTypeIndex(int value)
{
    m_recordTypeIndex = value;
    emit recordTypeIndexChanged();
}

void Record_PageVModel::setMoreCondition(bool value)
{
    m_moreCondition = value;
    emit moreConditionChanged();
}

void Record_PageVModel::setBeginDate(const QString &value)
{
    m_beginDate = value;
    emit beginDateChanged();
}

void Record_PageVModel::setEndDate(const QString &value)
{
    m_endDate = value;
    emit endDateChanged();
}

void Record_PageVModel::setTeamName(const QString &value)
{
    m_teamName = value;
    emit teamNameChanged();
}

void Record_PageVModel::changeOnlyCoperation(bool flag)
{
    m_onlyCooperation = flag;
    emit onlyCooperationChanged();
    if (flag && m_onlyCentralControl) {
        m_onlyCentralControl = false;
        emit onlyCentralControlChanged();
    }
}

void Record_PageVModel::changeOnlyCentralControl(bool flag)
{
    m_onlyCentralControl = flag;
    emit onlyCentralControlChanged();
    if (flag && m_onlyCooperation) {
        m_onlyCooperation = false;
        emit onlyCooperationChanged();
    }
}

// ---- flags ----

void Record_PageVModel::setHaveNewRecord(bool value)
{
    if (m_haveNewRecord == value)
        return;
    m_haveNewRecord = value;
    emit haveNewRecordChanged();
}

void Record_PageVModel::setHaveEndRecord(bool value)
{
    if (m_haveEndRecord == value)
        return;
    m_haveEndRecord = value;
    emit haveEndRecordChanged();
}

void Record_PageVModel::setAllChildrenChecked(bool value)
{
    if (m_allChildrenChecked == value)
        return;
    m_allChildrenChecked = value;
    emit allChildrenCheckedChanged();
}

void Record_PageVModel::setAnyChildChecked(bool value)
{
    if (m_anyChildChecked == value)
        return;
    m_anyChildChecked = value;
    emit anyChildCheckedChanged();
}

void Record_PageVModel::onRecordCreated()
{
    m_haveNewRecord = true;
    emit haveNewRecordChanged();
}

// ---- loading ----

void Record_PageVModel::componentLoad()
{
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    connect(&LogGlobal::instance(), &LogGlobal::created, this, &Record_PageVModel::onRecordCreated,
            Qt::UniqueConnection);
    ensureAnnouncementStore();
}

void Record_PageVModel::ensureAnnouncementStore()
{
    if (m_announcements)
        return;
    StorageGlobal &storage = StorageGlobal::instance();
    m_announcements = std::make_unique<AnnouncementHelper>(QStringLiteral("Announcement"));
    m_announcements->setDatabase(database());
    m_announcements->setRoot(storage.collectContent()->ftpServerDir());
    // A central announcement file is claimed on the file host before it goes.
    m_announcements->bindHost(m_menuArg ? m_menuArg->ftpHost() : nullptr, storage.receiveContent()->ftpClientDir(),
                              LogGlobal::Begin);
}

void Record_PageVModel::clearSelection(bool announce)
{
    m_selected = nullptr;
    if (m_menuArg) {
        m_menuArg->setLogIdentity(0);
        m_menuArg->setLogBatch(0);
        m_menuArg->setLogNumber(0);
        m_menuArg->setLogType(0);
        m_menuArg->setLogImagePath(QString());
    }
    if (announce)
        emit recordSelected();
}

void Record_PageVModel::refresh()
{
    if (m_selected)
        clearSelection(true);

    m_searchOnlyCooperation = m_onlyCooperation;
    emit searchOnlyCooperationChanged();
    m_searchOnlyCentralControl = m_onlyCentralControl;
    emit searchOnlyCentralControlChanged();
    m_searchIdentityStr = m_identityStr;
    emit searchIdentityStrChanged();
    m_searchBeginDate = m_beginDate;
    emit searchBeginDateChanged();
    m_searchEndDate = m_endDate;
    emit searchEndDateChanged();
    m_searchRecordTypeIndex = m_recordTypeIndex;
    emit searchRecordTypeIndexChanged();
    m_searchMoreCondition = m_moreCondition;
    emit searchMoreConditionChanged();
    m_searchTeamName = m_teamName;
    emit searchTeamNameChanged();

    m_model->beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_model->endResetModel();

    m_allChildrenChecked = false;
    emit allChildrenCheckedChanged();
    m_anyChildChecked = false;
    emit anyChildCheckedChanged();
    m_haveNewRecord = true;
    emit haveNewRecordChanged();
    m_haveEndRecord = false;
    emit haveEndRecordChanged();

    loadPage(true);
    setHaveNewRecord(false);
}

void Record_PageVModel::pulldown()
{
    if (!m_haveEndRecord)
        loadPage(true);
}

void Record_PageVModel::pullup()
{
    if (m_haveNewRecord)
        loadPage(false);
}

void Record_PageVModel::loadPage(bool older)
{
    LogItem prototype;
    const QStringList columns = prototype.columnNames();
    QStringList selected;
    for (const QString &c : columns)
        selected << QStringLiteral(" a.[") + c + QStringLiteral("]");
    QString sql = QStringLiteral("select ") + selected.join(QLatin1Char(',')) + QStringLiteral(" from ") + itemTable
        + QStringLiteral(" as a ");
    DbBinds binds;

    const bool byTeam = m_searchMoreCondition && !m_searchTeamName.isEmpty();
    if (byTeam)
        sql += QStringLiteral(" left join LogTeam as b on  a.identity = b.identity and a.batch = b.batch ");
    sql += QStringLiteral(" where   a.isDeleted = :isDeleted ");
    binds.insert(QStringLiteral(":isDeleted"), false);
    if (byTeam) {
        sql += QStringLiteral(" and   b.teamName = :teamName ");
        binds.insert(QStringLiteral(":teamName"), m_searchTeamName);
    }
    if (m_searchOnlyCooperation || m_searchOnlyCentralControl) {
        sql += QStringLiteral(" and a.cooperation = :cooperation ");
        binds.insert(QStringLiteral(":cooperation"), m_searchOnlyCooperation);
    }
    if (m_searchRecordTypeIndex > 0 && m_searchRecordTypeIndex < m_typeValues.size()) {
        sql += QStringLiteral(" and a.logType = :logType ");
        binds.insert(QStringLiteral(":logType"), m_typeValues.at(m_searchRecordTypeIndex));
    }
    if (!m_searchIdentityStr.isEmpty()) {
        sql += QStringLiteral(" and a.identity = :identity ");
        binds.insert(QStringLiteral(":identity"), m_searchIdentityStr.toLongLong());
    }
    // The range runs from the begin date's first instant to the end of the end date.
    const QDateTime begin = midnightOf(m_searchBeginDate);
    if (begin.isValid()) {
        sql += QStringLiteral(" and a.logTime >= :beginTime ");
        binds.insert(QStringLiteral(":beginTime"), begin.toMSecsSinceEpoch());
    }
    const QDateTime end = midnightOf(m_searchEndDate);
    if (end.isValid()) {
        sql += QStringLiteral(" and a.logTime < :endTime ");
        binds.insert(QStringLiteral(":endTime"), end.addDays(1).toMSecsSinceEpoch());
    }
    if (older) {
        if (!m_rows.isEmpty()) {
            sql += QStringLiteral(" and (a.batch < :lastBatch  or  (a.batch = :lastBatch and a.number < :lastNumber) )");
            binds.insert(QStringLiteral(":lastBatch"), m_rows.last()->batch());
            binds.insert(QStringLiteral(":lastNumber"), m_rows.last()->number());
        }
        sql += QStringLiteral(" order by a.batch desc, a.number desc LIMIT 20 ");
    } else {
        if (!m_rows.isEmpty()) {
            sql += QStringLiteral(" and (a.batch > :firstBatch  or  (a.batch = :firstBatch and a.number > :firstNumber) )");
            binds.insert(QStringLiteral(":firstBatch"), m_rows.first()->batch());
            binds.insert(QStringLiteral(":firstNumber"), m_rows.first()->number());
        }
        sql += QStringLiteral(" order by a.batch asc, a.number asc LIMIT 20 ");
    }

    QList<Record_PageItem *> fetched;
    QSqlDatabase db = database();
    db.open();
    {
        QSqlQuery query(db);
        query.prepare(sql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            query.bindValue(it.key(), it.value());
        if (query.exec()) {
            while (query.next()) {
                auto *row = new Record_PageItem;
                DbSession::fillFromQuery(query, columns, *row);
                row->setIdentityStr(QString::number(row->identity()));
                fetched << row;
            }
        } else {
            qDebug() << "record query failed" << query.lastError().text();
        }
    }
    db.close();

    const int count = fetched.size();
    if (count > 0) {
        if (older) {
            m_model->beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + count - 1);
            m_rows.append(fetched);
        } else {
            m_model->beginInsertRows(QModelIndex(), 0, count - 1);
            for (Record_PageItem *row : qAsConst(fetched))
                m_rows.prepend(row);
        }
        m_model->endInsertRows();
    }
    if (count < PageSize) {
        if (older)
            setHaveEndRecord(true);
        else
            setHaveNewRecord(false);
    }
    if (count > 0)
        setAllChildrenChecked(false);
}

// ---- checks and selection ----

void Record_PageVModel::recomputeChecks()
{
    bool all = !m_rows.isEmpty();
    bool any = false;
    for (const Record_PageItem *row : qAsConst(m_rows)) {
        all = all && row->checked();
        any = any || row->checked();
    }
    setAllChildrenChecked(all);
    setAnyChildChecked(any);
}

void Record_PageVModel::changeItemCheck(int index, bool flag)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows.at(index)->setChecked(flag);
    const QModelIndex at = m_model->index(index);
    emit m_model->dataChanged(at, at);
    recomputeChecks();
}

void Record_PageVModel::updateAllCheck()
{
    const bool check = !m_allChildrenChecked;
    setAllChildrenChecked(check);
    setAnyChildChecked(check);
    for (Record_PageItem *row : qAsConst(m_rows))
        row->setChecked(check);
    if (!m_rows.isEmpty())
        emit m_model->dataChanged(m_model->index(0), m_model->index(m_rows.size() - 1));
}

bool Record_PageVModel::selectedInterrupted() const
{
    return m_selected && m_menuArg && m_menuArg->logBatch() > 0 && m_selected->interrupted();
}

void Record_PageVModel::selectRecord(int index)
{
    if (!m_menuArg)
        return;
    const bool valid = index >= 0 && index < m_rows.size();
    if (m_menuArg->logBatch() > 0 && m_selected && valid && m_rows.at(index) == m_selected)
        return;
    if (valid) {
        m_selected = m_rows.at(index);
        m_menuArg->setLogIdentity(m_selected->identity());
        m_menuArg->setLogBatch(m_selected->batch());
        m_menuArg->setLogNumber(m_selected->number());
        m_menuArg->setLogType(m_selected->logType());
    } else {
        m_menuArg->setLogIdentity(0);
        m_menuArg->setLogBatch(0);
        m_menuArg->setLogNumber(0);
        m_menuArg->setLogType(0);
    }
    m_menuArg->setLogImagePath(QString());
    emit recordSelected();
}

// ---- delete ----

bool Record_PageVModel::deleteRecords()
{
    if (!m_anyChildChecked || (m_menuArg && m_menuArg->logining()))
        return false;
    ensureAnnouncementStore();
    const QString configuredKey =
        ConfigHelper::of<ConfigHelper::AnnouncementInfoTypes>()->read(ConfigHelper::AnnouncementInfoTypes::AnnouncementKey);

    Leftovers leftovers;
    if (!deleteChecked(configuredKey, leftovers))
        return false;
    dropCheckedRows();
    cleanUp(leftovers);
    return true;
}

void Record_PageVModel::collect(const Record_PageItem &row, const QString &configuredKey, Leftovers &leftovers) const
{
    leftovers.batches.insert(row.batch());
    if (!row.fileExist() || row.fileName().isEmpty())
        return;
    const QString name = row.fileName();
    switch (row.logType()) {
    case LogGlobal::Begin:
        if (name != configuredKey)
            (row.cooperation() ? leftovers.seatAnnouncements : leftovers.centralAnnouncements).insert(name);
        break;
    case LogGlobal::Responder:
        leftovers.seatResponder.insert(name);
        break;
    case LogGlobal::Vote:
        leftovers.seatVote.insert(name);
        break;
    case LogGlobal::TrueOrFalse:
        leftovers.seatTrueOrFalse.insert(name);
        break;
    case LogGlobal::ResponderActivty:
    case LogGlobal::VoteActivty:
    case LogGlobal::TrueOrFalseActivty:
        leftovers.centralPictures.insert(name);
        break;
    default:
        break;
    }
}

bool Record_PageVModel::deleteChecked(const QString &configuredKey, Leftovers &leftovers)
{
    QSqlDatabase db = database();
    if (!db.open()) {
        qWarning() << "record delete open failed" << db.lastError().text();
        return false;
    }
    if (!db.transaction()) {
        qWarning() << "record delete begin failed" << db.lastError().text();
        db.close();
        return false;
    }
    DbSession session(db);
    session.setOpenClose(false);
    bool ok = true;
    for (const Record_PageItem *row : qAsConst(m_rows)) {
        if (!row->checked())
            continue;
        const DbBinds keys{{QStringLiteral(":identity"), row->identity()},
                           {QStringLiteral(":batch"), row->batch()},
                           {QStringLiteral(":number"), row->number()}};
        const QStringList tables = detailTables(row->logType());
        for (const QString &table : tables)
            ok = ok && session.deleteWhere(table, keyTail, keys);
        ok = ok && session.deleteById(itemTable, row->id());
        if (!ok)
            break;
        collect(*row, configuredKey, leftovers);
    }
    if (ok)
        ok = db.commit();
    if (!ok) {
        qWarning() << "record delete failed, nothing deleted" << db.lastError().text();
        db.rollback();
    }
    db.close();
    return ok;
}

void Record_PageVModel::dropCheckedRows()
{
    int index = 0;
    while (index < m_rows.size()) {
        if (!m_rows.at(index)->checked()) {
            ++index;
            continue;
        }
        int last = index;
        while (last + 1 < m_rows.size() && m_rows.at(last + 1)->checked())
            ++last;
        m_model->beginRemoveRows(QModelIndex(), index, last);
        for (int i = last; i >= index; --i) {
            Record_PageItem *row = m_rows.takeAt(i);
            if (row == m_selected)
                clearSelection(false);
            delete row;
        }
        m_model->endRemoveRows();
    }
    recomputeChecks();
}

bool Record_PageVModel::fileStillNamed(const QString &name, bool cooperation, int logType)
{
    QString tail = QStringLiteral(" and isDeleted = :isDeleted and fileExist = :fileExist and fileName = :fileName"
                                  " and cooperation = :cooperation ");
    DbBinds binds{{QStringLiteral(":isDeleted"), false},
                  {QStringLiteral(":fileExist"), true},
                  {QStringLiteral(":fileName"), name},
                  {QStringLiteral(":cooperation"), cooperation}};
    if (logType > 0) {
        tail += QStringLiteral(" and logType = :logType ");
        binds.insert(QStringLiteral(":logType"), logType);
    }
    QSqlDatabase db = database();
    if (!db.open())
        return true;
    bool named = true;
    {
        QSqlQuery query(db);
        DbSession session(db);
        session.setOpenClose(false);
        // A failed lookup counts as named: the file may still be in use.
        named = !session.search(query, itemTable, {QStringLiteral("id")}, tail, binds) || query.next();
    }
    db.close();
    return named;
}

void Record_PageVModel::removeEmptyBatches(const QSet<qlonglong> &batches)
{
    QSqlDatabase db = database();
    if (!db.open())
        return;
    db.transaction();
    DbSession session(db);
    session.setOpenClose(false);
    bool ok = true;
    const QString tail = QStringLiteral(" and isDeleted = :isDeleted and batch=:batch ");
    for (qlonglong batch : batches) {
        const DbBinds binds{{QStringLiteral(":isDeleted"), false}, {QStringLiteral(":batch"), batch}};
        QSqlQuery query(db);
        if (!session.search(query, itemTable, {QStringLiteral("id")}, tail, binds)) {
            ok = false;
            break;
        }
        if (query.next())
            continue;
        query.finish();
        ok = session.deleteWhere(QStringLiteral("LogMember"), tail, binds)
            && session.deleteWhere(QStringLiteral("LogTeam"), tail, binds);
        if (!ok)
            break;
    }
    if (!ok || !db.commit()) {
        qWarning() << "record batch clean-up failed" << db.lastError().text();
        db.rollback();
    }
    db.close();
}

void Record_PageVModel::cleanUp(const Leftovers &leftovers)
{
    StorageGlobal &storage = StorageGlobal::instance();
    if (!leftovers.batches.isEmpty())
        removeEmptyBatches(leftovers.batches);

    const QString pictures = storage.collectContent()->activityPicturesDir();
    for (const QString &name : leftovers.centralPictures) {
        const QString path = RecordFiles::pathIn(pictures, name);
        if (!path.isEmpty() && !fileStillNamed(name, false, 0))
            QFile::remove(path);
    }

    const QString receive = storage.receiveContent()->fileReceiveDir();
    const QList<QPair<int, const QSet<QString> *>> seatKinds{{LogGlobal::Responder, &leftovers.seatResponder},
                                                             {LogGlobal::Vote, &leftovers.seatVote},
                                                             {LogGlobal::TrueOrFalse, &leftovers.seatTrueOrFalse}};
    for (const auto &kind : seatKinds) {
        const QString folder = RecordFiles::seatKindFolder(kind.first);
        for (const QString &name : *kind.second) {
            if (!RecordFiles::isPlainName(name) || fileStillNamed(name, true, kind.first))
                continue;
            const DownloadResumeRecord place(receive, folder, name);
            QFile::remove(place.dataPath());
            QFile::remove(place.metaPath());
        }
    }

    if (!leftovers.centralAnnouncements.isEmpty()) {
        HistoryHelper history;
        history.setDatabase(database());
        QList<HistoryDBModel *> listed;
        history.loadByType(1, listed, false);
        QSet<QString> listedKeys;
        for (const HistoryDBModel *row : qAsConst(listed))
            listedKeys.insert(row->content());
        qDeleteAll(listed);
        for (const QString &key : leftovers.centralAnnouncements) {
            if (!listedKeys.contains(key))
                m_announcements->removeIfUnused(true, key);
        }
    }
    for (const QString &key : leftovers.seatAnnouncements)
        m_announcements->removeIfUnused(false, key);
}
