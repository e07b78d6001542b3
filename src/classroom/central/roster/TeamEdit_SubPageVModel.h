#pragma once

#include "classroom/central/session/CentralParts.h"
#include "classroom/central/roster/SeatEdit_PageItem.h"
#include "core/GeneralListModel.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

// The team editor: a team's name, its grid of at most 10 x 10 cells, which cells hold a seat,
// each seat's name and bindings, and the order of the seats by exchanging cells. Saving writes
// the team and its seats, reusing soft-deleted rows. The team the running session shows is
// edited in a restricted mode: only names and bindings change, and the renames go to the seats.
class TeamEdit_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString teamName READ teamName WRITE setTeamName NOTIFY teamNameChanged)
    Q_PROPERTY(int maxRowCount READ maxRowCount CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(int maxColumnCount READ maxColumnCount CONSTANT)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY columnCountChanged)
    Q_PROPERTY(QVariant seats READ seats CONSTANT)
    Q_PROPERTY(bool canExchange READ canExchange NOTIFY canExchangeChanged)
public:
    static constexpr int MaxGrid = 10;
    static constexpr int NewRowCount = 1;
    static constexpr int NewColumnCount = 5;
    static constexpr int NewSeatCount = 3;

    explicit TeamEdit_SubPageVModel(QObject *parent = nullptr);
    ~TeamEdit_SubPageVModel() override;

    void setParts(const CentralParts &parts) { m_parts = parts; }
    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    QString teamName() const { return m_teamName; }
    void setTeamName(const QString &name);
    int maxRowCount() const { return MaxGrid; }
    int rowCount() const { return m_rowCount; }
    int maxColumnCount() const { return MaxGrid; }
    int columnCount() const { return m_columnCount; }
    QVariant seats() const;
    bool canExchange() const { return m_canExchange; }

    Q_INVOKABLE void componentLoad();
    // Sizes outside 1..10, or too small for the seats, are refused (false, nothing changes).
    Q_INVOKABLE bool editRowCount(int rowCount);
    Q_INVOKABLE bool editColumnCount(int columnCount);
    Q_INVOKABLE void save();
    Q_INVOKABLE void exchangeCell(int srcRow, int srcColumn, int dstRow, int dstColumn);

    const QList<SeatEdit_PageItem *> &cells() const { return m_cells; }
    SeatEdit_PageItem *cellAt(int row, int column) const;

signals:
    void teamNameChanged();
    void rowCountChanged();
    void columnCountChanged();
    void canExchangeChanged();

private:
    qlonglong editTeamId() const;
    SeatEdit_PageItem *newCell(int row, int column);
    int enabledCount() const;
    void setRowCountValue(int count);
    void setColumnCountValue(int count);
    void renumber();
    void loadTeam(qlonglong teamId);
    void loadNewTeam();
    QList<SeatEdit_PageItem *> enabledCells() const;
    QSqlDatabase database() const;
    void saveNew(const QList<SeatEdit_PageItem *> &seats);
    void saveExisting(const QList<SeatEdit_PageItem *> &seats);
    void saveRunning(const QList<SeatEdit_PageItem *> &seats);

    QString m_teamName;
    int m_rowCount = 0;
    int m_columnCount = 0;
    bool m_canExchange = true;
    CentralParts m_parts;
    QList<SeatEdit_PageItem *> m_cells;
    std::unique_ptr<GeneralListModel<SeatEdit_PageItem>> m_model;
    QSqlDatabase m_db;
};
