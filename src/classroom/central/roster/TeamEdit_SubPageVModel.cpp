#include "classroom/central/roster/TeamEdit_SubPageVModel.h"

#include "classroom/central/roster/CentralRecordQuery.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "core/DbSession.h"
#include "core/EventGlobal.h"
#include "core/MenuArgPart.h"
#include "core/StorageGlobal.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVector>

#include <algorithm>
#include <memory>

namespace {

// The columns an edited seat hands to its stored row; id, isDeleted and teamId are the row's.
void copySeat(const CentralSeatDBModel &from, CentralSeatDBModel &to)
{
    to.setName(from.name());
    to.setIpBind(from.ipBind());
    to.setIpLimit(from.ipLimit());
    to.setMacBind(from.macBind());
    to.setMacLimit(from.macLimit());
    to.setRow(from.row());
    to.setColumn(from.column());
    to.setLastApplyName(from.lastApplyName());
    to.setLastMac(from.lastMac());
    to.setLastIp(from.lastIp());
}

// An open handle with a session that leaves opening and closing to its owner.
class OpenDatabase
{
public:
    explicit OpenDatabase(QSqlDatabase db) : m_db(db), m_session(db)
    {
        m_session.setOpenClose(false);
        m_open = m_db.open();
        if (!m_open)
            qWarning() << "team editor: database not open";
    }
    ~OpenDatabase() { m_db.close(); }
    bool isOpen() const { return m_open; }
    DbSession &session() { return m_session; }
    QSqlDatabase &db() { return m_db; }

private:
    QSqlDatabase m_db;
    DbSession m_session;
    bool m_open = false;
};

// Writes rows[i] from seats[i] as a live seat of the team, in one transaction.
bool updateRows(OpenDatabase &store, const QList<CentralSeatDBModel *> &rows, const QList<SeatEdit_PageItem *> &seats,
                qlonglong teamId)
{
    if (rows.isEmpty())
        return true;
    store.db().transaction();
    bool ok = true;
    for (int i = 0; i < rows.size(); ++i) {
        CentralSeatDBModel *row = rows.at(i);
        copySeat(*seats.at(i), *row);
        row->setTeamId(teamId);
        row->setIsDeleted(false);
        ok = store.session().update(*row) && ok;
        seats.at(i)->setId(row->id());
        seats.at(i)->setTeamId(teamId);
    }
    ok = store.db().commit() && ok;
    if (!ok)
        qWarning() << "team editor: seat rows not all written";
    return ok;
}

// Inserts seats[from...] as new live seats of the team, in one transaction.
bool insertRows(OpenDatabase &store, const QList<SeatEdit_PageItem *> &seats, int from, qlonglong teamId)
{
    if (from >= seats.size())
        return true;
    store.db().transaction();
    bool ok = true;
    for (int i = from; i < seats.size(); ++i) {
        CentralSeatDBModel row;
        copySeat(*seats.at(i), row);
        row.setTeamId(teamId);
        qlonglong id = 0;
        ok = store.session().insert(row, &id) && ok;
        seats.at(i)->setId(id);
        seats.at(i)->setTeamId(teamId);
    }
    ok = store.db().commit() && ok;
    if (!ok)
        qWarning() << "team editor: seat rows not all inserted";
    return ok;
}

} // namespace

TeamEdit_SubPageVModel::TeamEdit_SubPageVModel(QObject *parent)
    : QObject(parent),
      m_model(std::make_unique<GeneralListModel<SeatEdit_PageItem>>(&m_cells, "SeatEditType"))
{
}

TeamEdit_SubPageVModel::~TeamEdit_SubPageVModel()
{
    m_model.reset();
    qDeleteAll(m_cells);
}

QVariant TeamEdit_SubPageVModel::seats() const
{
    return m_model->toVariant();
}

QSqlDatabase TeamEdit_SubPageVModel::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

qlonglong TeamEdit_SubPageVModel::editTeamId() const
{
    return m_parts.menuArg ? m_parts.menuArg->editTeamId() : 0;
}

void TeamEdit_SubPageVModel::setTeamName(const QString &name)
{
    m_teamName = name;
    emit teamNameChanged();
}

void TeamEdit_SubPageVModel::setRowCountValue(int count)
{
    m_rowCount = count;
    emit rowCountChanged();
}

void TeamEdit_SubPageVModel::setColumnCountValue(int count)
{
    m_columnCount = count;
    emit columnCountChanged();
}

SeatEdit_PageItem *TeamEdit_SubPageVModel::newCell(int row, int column)
{
    auto *cell = new SeatEdit_PageItem(this);
    cell->setRow(row);
    cell->setColumn(column);
    cell->setTeamId(editTeamId());
    return cell;
}

SeatEdit_PageItem *TeamEdit_SubPageVModel::cellAt(int row, int column) const
{
    if (row < 1 || column < 1 || row > m_rowCount || column > m_columnCount)
        return nullptr;
    return m_cells.value((row - 1) * m_columnCount + column - 1);
}

int TeamEdit_SubPageVModel::enabledCount() const
{
    return int(std::count_if(m_cells.begin(), m_cells.end(), [](SeatEdit_PageItem *c) { return c->enabled(); }));
}

QList<SeatEdit_PageItem *> TeamEdit_SubPageVModel::enabledCells() const
{
    QList<SeatEdit_PageItem *> seats;
    for (SeatEdit_PageItem *cell : m_cells)
        if (cell->enabled())
            seats << cell;
    return seats;
}

void TeamEdit_SubPageVModel::renumber()
{
    for (int k = 0; k < m_cells.size(); ++k) {
        m_cells.at(k)->setRow(k / m_columnCount + 1);
        m_cells.at(k)->setColumn(k % m_columnCount + 1);
    }
}

// ---- loading ----

void TeamEdit_SubPageVModel::componentLoad()
{
    if (!m_parts.complete())
        m_parts = CentralParts::fromEngine(this);
    const qlonglong teamId = editTeamId();
    m_canExchange = true;
    if (teamId > 0 && m_parts.roster && m_parts.roster->team()->id() == teamId && m_parts.sessionRunning()) {
        m_canExchange = false;
        // The running session's last logins go to the rows first, so that the editor shows them.
        m_parts.roster->saveLastSeen();
    }
    emit canExchangeChanged();

    m_model->beginResetModel();
    qDeleteAll(m_cells);
    m_cells.clear();
    if (teamId > 0)
        loadTeam(teamId);
    else
        loadNewTeam();
    m_model->endResetModel();
}

void TeamEdit_SubPageVModel::loadNewTeam()
{
    setRowCountValue(NewRowCount);
    setColumnCountValue(NewColumnCount);
    for (int column = 1; column <= NewColumnCount; ++column) {
        SeatEdit_PageItem *cell = newCell(1, column);
        if (column <= NewSeatCount) {
            cell->setEnabled(true);
            cell->setName(tr("user") + QString::number(column));
        }
        m_cells << cell;
    }
}

void TeamEdit_SubPageVModel::loadTeam(qlonglong teamId)
{
    OpenDatabase store(database());
    CentralTeamDBModel team;
    team.setId(teamId);
    if (!store.isOpen() || !store.session().selectById(team)) {
        qWarning() << "team editor: team not found" << teamId;
        loadNewTeam();
        return;
    }
    setRowCountValue(qBound(1, team.rowCount(), MaxGrid));
    setColumnCountValue(qBound(1, team.columnCount(), MaxGrid));
    setTeamName(team.name());

    QVector<SeatEdit_PageItem *> grid(m_rowCount * m_columnCount, nullptr);
    const QList<SeatEdit_PageItem *> stored = selectRecords<SeatEdit_PageItem>(
        store.session(), QStringLiteral(" and isDeleted = :isDeleted and teamId = :teamId "),
        {{QStringLiteral(":isDeleted"), false}, {QStringLiteral(":teamId"), teamId}});
    for (SeatEdit_PageItem *seat : stored) {
        const bool inGrid = seat->row() >= 1 && seat->row() <= m_rowCount && seat->column() >= 1
                            && seat->column() <= m_columnCount;
        const int index = (seat->row() - 1) * m_columnCount + seat->column() - 1;
        if (!inGrid || grid.at(index)) {
            // Such a row cannot be shown on the grid; a save of the team retires it.
            qWarning() << "team editor: seat outside the grid or on a taken cell" << seat->row() << seat->column();
            delete seat;
            continue;
        }
        seat->setParent(this);
        seat->setEnabled(true);
        grid[index] = seat;
    }
    for (int k = 0; k < grid.size(); ++k)
        m_cells << (grid.at(k) ? grid.at(k) : newCell(k / m_columnCount + 1, k % m_columnCount + 1));
}

// ---- grid size ----

bool TeamEdit_SubPageVModel::editRowCount(int count)
{
    if (count < 1 || count > MaxGrid)
        return false;
    if (count == m_rowCount)
        return true;
    if (count < m_rowCount && count * m_columnCount < enabledCount())
        return false;
    m_model->beginResetModel();
    if (count > m_rowCount) {
        for (int row = m_rowCount + 1; row <= count; ++row)
            for (int column = 1; column <= m_columnCount; ++column)
                m_cells << newCell(row, column);
        setRowCountValue(count);
    } else {
        int surplus = (m_rowCount - count) * m_columnCount;
        for (int i = m_cells.size() - 1; i >= 0 && surplus > 0; --i) {
            if (!m_cells.at(i)->enabled()) {
                delete m_cells.takeAt(i);
                --surplus;
            }
        }
        setRowCountValue(count);
        renumber();
    }
    m_model->endResetModel();
    return true;
}

bool TeamEdit_SubPageVModel::editColumnCount(int count)
{
    if (count < 1 || count > MaxGrid)
        return false;
    if (count == m_columnCount)
        return true;
    if (count < m_columnCount && count * m_rowCount < enabledCount())
        return false;
    const int old = m_columnCount;
    auto oldCell = [&](int r, int c) { return m_cells.at(r * old + c); };
    QList<SeatEdit_PageItem *> rebuilt;
    m_model->beginResetModel();
    if (count > old) {
        for (int r = 0; r < m_rowCount; ++r)
            for (int c = 0; c < count; ++c)
                rebuilt << (c < old ? oldCell(r, c) : newCell(r + 1, c + 1));
    } else {
        // Seats of the kept columns keep their cells; a seat of a removed column takes the nearest
        // free cell before the end of its row (looking back through earlier rows), else the first
        // free cell after it. The seats then fill the marked cells in their old order.
        QVector<bool> marked(m_rowCount * count, false);
        for (int r = 0; r < m_rowCount; ++r)
            for (int c = 0; c < count; ++c)
                marked[r * count + c] = oldCell(r, c)->enabled();
        for (int r = 0; r < m_rowCount; ++r) {
            const int lastKept = r * count + count - 1;
            for (int c = count; c < old; ++c) {
                if (!oldCell(r, c)->enabled())
                    continue;
                int found = -1;
                for (int i = lastKept; i >= 0 && found < 0; --i)
                    if (!marked.at(i))
                        found = i;
                for (int i = lastKept + 1; i < marked.size() && found < 0; ++i)
                    if (!marked.at(i))
                        found = i;
                if (found >= 0)
                    marked[found] = true;
            }
        }
        QList<SeatEdit_PageItem *> seats;
        QList<SeatEdit_PageItem *> keptEmpty;
        QList<SeatEdit_PageItem *> dropped;
        for (int r = 0; r < m_rowCount; ++r) {
            for (int c = 0; c < old; ++c) {
                SeatEdit_PageItem *cell = oldCell(r, c);
                if (cell->enabled())
                    seats << cell;
                else if (c < count)
                    keptEmpty << cell;
                else
                    dropped << cell;
            }
        }
        for (int k = 0; k < marked.size(); ++k) {
            QList<SeatEdit_PageItem *> &source = marked.at(k) ? seats : keptEmpty;
            SeatEdit_PageItem *cell = source.isEmpty() ? newCell(0, 0) : source.takeFirst();
            cell->setRow(k / count + 1);
            cell->setColumn(k % count + 1);
            rebuilt << cell;
        }
        qDeleteAll(dropped);
        qDeleteAll(keptEmpty);
    }
    m_cells = rebuilt;
    setColumnCountValue(count);
    m_model->endResetModel();
    return true;
}

// ---- exchange ----

void TeamEdit_SubPageVModel::exchangeCell(int srcRow, int srcColumn, int dstRow, int dstColumn)
{
    if (srcRow < 1 || srcColumn < 1 || srcRow > m_rowCount || srcColumn > m_columnCount)
        return;
    const int s = m_columnCount * (srcRow - 1) + srcColumn - 1;
    const bool outside = dstRow < 1 || dstColumn < 1 || dstRow > m_rowCount || dstColumn > m_columnCount;
    const int t = outside ? s : m_columnCount * (dstRow - 1) + dstColumn - 1;
    if (t == s) {
        // The view moved the dragged cell; taking it out and back puts it where it was.
        m_model->beginRemoveRows(QModelIndex(), s, s);
        SeatEdit_PageItem *cell = m_cells.takeAt(s);
        m_model->endRemoveRows();
        m_model->beginInsertRows(QModelIndex(), s, s);
        m_cells.insert(s, cell);
        m_model->endInsertRows();
        return;
    }
    SeatEdit_PageItem *source = m_cells.at(s);
    SeatEdit_PageItem *target = m_cells.at(t);
    source->setRow(dstRow);
    source->setColumn(dstColumn);
    target->setRow(srcRow);
    target->setColumn(srcColumn);
    const int low = std::min(s, t);
    const int high = std::max(s, t);
    m_model->beginRemoveRows(QModelIndex(), low, low);
    SeatEdit_PageItem *lowCell = m_cells.takeAt(low);
    m_model->endRemoveRows();
    m_model->beginRemoveRows(QModelIndex(), high - 1, high - 1);
    SeatEdit_PageItem *highCell = m_cells.takeAt(high - 1);
    m_model->endRemoveRows();
    m_model->beginInsertRows(QModelIndex(), low, low);
    m_cells.insert(low, highCell);
    m_model->endInsertRows();
    m_model->beginInsertRows(QModelIndex(), high, high);
    m_cells.insert(high, lowCell);
    m_model->endInsertRows();
}

// ---- save ----

void TeamEdit_SubPageVModel::save()
{
    const QList<SeatEdit_PageItem *> seats = enabledCells();
    if (editTeamId() <= 0)
        saveNew(seats);
    else if (m_canExchange)
        saveExisting(seats);
    else
        saveRunning(seats);
}

void TeamEdit_SubPageVModel::saveNew(const QList<SeatEdit_PageItem *> &seats)
{
    qlonglong teamId = 0;
    {
        OpenDatabase store(database());
        if (!store.isOpen())
            return;
        DbSession &session = store.session();
        const DbBinds deleted{{QStringLiteral(":isDeleted"), true}};
        QList<CentralSeatDBModel *> pool = selectRecords<CentralSeatDBModel>(
            session, QStringLiteral(" and isDeleted = :isDeleted order by id asc"), deleted, seats.size());

        CentralTeamDBModel team;
        const bool reused = session.selectOne(team, QStringLiteral(" and isDeleted = :isDeleted"), deleted);
        team.setName(m_teamName.trimmed());
        team.setRowCount(m_rowCount);
        team.setColumnCount(m_columnCount);
        team.setMemberCount(seats.size());
        team.setIsDeleted(false);
        QSqlQuery highest(store.db());
        highest.exec(QStringLiteral("select max(number) from ") + team.tableName()
                     + QStringLiteral(" where  isDeleted = false"));
        team.setNumber((highest.next() ? highest.value(0).toLongLong() : 0) + 1);
        highest.finish();
        bool stored = false;
        if (reused) {
            stored = session.update(team);
            teamId = team.id();
        } else {
            stored = session.insert(team, &teamId);
        }
        if (!stored || teamId <= 0) {
            qWarning() << "team editor: team row not written";
            qDeleteAll(pool);
            return;
        }
        updateRows(store, pool, seats.mid(0, pool.size()), teamId);
        insertRows(store, seats, pool.size(), teamId);
        qDeleteAll(pool);
    }
    for (SeatEdit_PageItem *cell : m_cells)
        cell->setTeamId(teamId);
    m_parts.menuArg->setEditTeamId(teamId);
    EventGlobal::instance().raiseTeamCreated(teamId);
}

void TeamEdit_SubPageVModel::saveExisting(const QList<SeatEdit_PageItem *> &seats)
{
    const qlonglong teamId = editTeamId();
    {
        OpenDatabase store(database());
        if (!store.isOpen())
            return;
        DbSession &session = store.session();
        CentralTeamDBModel team;
        team.setId(teamId);
        if (!session.selectById(team)) {
            qWarning() << "team editor: team not found" << teamId;
            return;
        }
        team.setName(m_teamName.trimmed());
        team.setRowCount(m_rowCount);
        team.setColumnCount(m_columnCount);
        team.setMemberCount(seats.size());
        session.update(team);

        QList<CentralSeatDBModel *> pool = selectRecords<CentralSeatDBModel>(
            session, QStringLiteral(" and teamId = :teamId order by id asc"), {{QStringLiteral(":teamId"), teamId}});
        if (pool.size() < seats.size())
            pool += selectRecords<CentralSeatDBModel>(
                session, QStringLiteral(" and isDeleted = :isDeleted and teamId <> :teamId order by id asc"),
                {{QStringLiteral(":isDeleted"), true}, {QStringLiteral(":teamId"), teamId}},
                seats.size() - pool.size());
        QList<CentralSeatDBModel *> retired;
        while (pool.size() > seats.size())
            retired << pool.takeFirst();

        store.db().transaction();
        bool ok = true;
        for (int i = 0; i < pool.size(); ++i) {
            CentralSeatDBModel *row = pool.at(i);
            copySeat(*seats.at(i), *row);
            row->setTeamId(teamId);
            row->setIsDeleted(false);
            ok = session.update(*row) && ok;
            seats.at(i)->setId(row->id());
        }
        for (CentralSeatDBModel *row : retired) {
            row->setIsDeleted(true);
            ok = session.update(*row, {QStringLiteral("isDeleted")}) && ok;
        }
        ok = store.db().commit() && ok;
        if (!ok)
            qWarning() << "team editor: seat rows not all written";
        insertRows(store, seats, pool.size(), teamId);
        qDeleteAll(pool);
        qDeleteAll(retired);
    }
    EventGlobal::instance().raiseTeamUpdated(teamId);
}

void TeamEdit_SubPageVModel::saveRunning(const QList<SeatEdit_PageItem *> &seats)
{
    const qlonglong teamId = editTeamId();
    QString teamName;
    {
        OpenDatabase store(database());
        if (!store.isOpen())
            return;
        DbSession &session = store.session();
        CentralTeamDBModel team;
        team.setId(teamId);
        if (session.selectById(team)) {
            team.setName(m_teamName.trimmed());
            session.update(team);
        }
        teamName = team.name();

        store.db().transaction();
        bool ok = true;
        for (SeatEdit_PageItem *seat : seats) {
            // Only seats of the running roster have rows; the page adds none in this mode.
            if (seat->id() <= 0) {
                qWarning() << "team editor: new seat ignored while the team is in session" << seat->row()
                           << seat->column();
                continue;
            }
            ok = session.update(*seat) && ok;
        }
        ok = store.db().commit() && ok;
        if (!ok)
            qWarning() << "team editor: seat rows not all written";
    }
    // Every edited seat goes to the roster: it renames the tiles whose name changed (and tells
    // the seats) and takes the bindings of all, which the next login check compares.
    QList<CentralSeatDBModel *> edited;
    for (SeatEdit_PageItem *seat : seats)
        if (seat->id() > 0)
            edited << seat;
    if (m_parts.roster)
        m_parts.roster->applyTeam(teamName, edited);
    EventGlobal::instance().raiseTeamUpdated(teamId);
}
