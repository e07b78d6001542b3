#include "board/whiteboard/InkCanvasStore.h"

#include "board/ink/InkItem.h"
#include "board/ink/OperationStore.h"
#include "core/AesCrypto.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace InkCanvasStore {

namespace {

const QString kPageTable = QStringLiteral("Ink");
const QString kRowTable = QStringLiteral("InkOperation");

// A thread decoding a page's rows takes this many at a time; a page of fewer rows than one batch
// stays on the calling thread.
constexpr int kRowsPerBatch = 64;

// Runs work(i) for every i below count, on the calling thread and as many helper threads (up to
// maxThreads in all) as the machine and the count call for; returns when every call returned.
void forEachRow(int count, int maxThreads, const std::function<void(int)> &work)
{
    std::atomic<int> next {0};
    auto run = [&] {
        for (int first = next.fetch_add(kRowsPerBatch); first < count; first = next.fetch_add(kRowsPerBatch)) {
            for (int i = first; i < std::min(count, first + kRowsPerBatch); ++i)
                work(i);
        }
    };
    const int cores = int(std::thread::hardware_concurrency());
    const int threads = std::min({maxThreads, std::max(cores, 1), (count + kRowsPerBatch - 1) / kRowsPerBatch});
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error &) {
            break; // no thread to be had: the others share the rows
        }
    }
    run();
    for (std::thread &helper : helpers)
        helper.join();
}

// Runs one statement with its binds; false with the statement's error in error.
bool run(QSqlDatabase &db, const QString &sql, const QVariantMap &binds, QString *error)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool writeLayer(QSqlDatabase &db, qlonglong canvasId, const InkLayerPlan &layer, const QString &key,
                QString *error)
{
    QVariantMap at{{QStringLiteral(":canvasId"), canvasId}, {QStringLiteral(":inkNumber"), layer.newInkNumber}};
    if (layer.replaceAll) {
        // A layer never stored may only meet stray rows under its new number.
        if (!run(db, QStringLiteral("delete from InkOperation where canvasId = :canvasId and inkNumber = :inkNumber"),
                 {{QStringLiteral(":canvasId"), canvasId},
                  {QStringLiteral(":inkNumber"), layer.oldInkNumber > 0 ? layer.oldInkNumber : layer.newInkNumber}},
                 error))
            return false;
    } else if (layer.oldInkNumber != layer.newInkNumber) {
        if (!run(db, QStringLiteral("update InkOperation set inkNumber = :newInkNumber where canvasId = :canvasId "
                                    "and inkNumber = :inkNumber"),
                 {{QStringLiteral(":canvasId"), canvasId}, {QStringLiteral(":inkNumber"), layer.oldInkNumber},
                  {QStringLiteral(":newInkNumber"), layer.newInkNumber}},
                 error))
            return false;
    }
    if (!layer.replaceAll) {
        if (layer.deleteAbove >= 0) {
            QVariantMap binds = at;
            binds.insert(QStringLiteral(":above"), layer.deleteAbove);
            if (!run(db, QStringLiteral("delete from InkOperation where canvasId = :canvasId and inkNumber = :inkNumber "
                                        "and operationNumber > :above"),
                     binds, error))
                return false;
        }
        if (layer.cancelFrom > 0) {
            QVariantMap binds = at;
            binds.insert(QStringLiteral(":operationNumber"), layer.cancelFrom);
            if (!run(db, QStringLiteral("update InkOperation set canceled = 1 where canceled = 0 and canvasId = "
                                        ":canvasId and inkNumber = :inkNumber and operationNumber >= :operationNumber"),
                     binds, error))
                return false;
        }
        if (layer.restoreUpTo > 0) {
            QVariantMap binds = at;
            binds.insert(QStringLiteral(":operationNumber"), layer.restoreUpTo);
            if (!run(db, QStringLiteral("update InkOperation set canceled = 0 where canceled = 1 and canvasId = "
                                        ":canvasId and inkNumber = :inkNumber and operationNumber <= :operationNumber"),
                     binds, error))
                return false;
        }
    }
    if (layer.rows.isEmpty())
        return true;
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into InkOperation ([isDeleted],[canvasId],[inkNumber],[operationNumber],"
                                       "[canceled],[data]) values (0,:canvasId,:inkNumber,:operationNumber,:canceled,:data)"))) {
        *error = insert.lastError().text();
        return false;
    }
    const AesCrypto aes;
    for (const InkRowToWrite &row : layer.rows) {
        QString data;
        if (row.buffer.isEmpty() || !aes.encrypt(QString::fromLatin1(row.buffer.toBase64()), data, key)) {
            *error = QStringLiteral("record %1 of layer %2 cannot be written").arg(row.operationNumber).arg(layer.newInkNumber);
            return false;
        }
        insert.bindValue(QStringLiteral(":canvasId"), canvasId);
        insert.bindValue(QStringLiteral(":inkNumber"), layer.newInkNumber);
        insert.bindValue(QStringLiteral(":operationNumber"), row.operationNumber);
        insert.bindValue(QStringLiteral(":canceled"), row.canceled);
        insert.bindValue(QStringLiteral(":data"), data);
        if (!insert.exec()) {
            *error = insert.lastError().text();
            return false;
        }
    }
    return true;
}

bool writePage(QSqlDatabase &db, const InkSavePlan &plan, const QString &key, QString *error)
{
    const QVariantMap page{{QStringLiteral(":canvasId"), plan.canvasId},
                           {QStringLiteral(":number"), plan.number},
                           {QStringLiteral(":inkCount"), plan.inkCount},
                           {QStringLiteral(":editTime"), plan.editTime}};
    const QString pageSql = plan.insertPage
        ? QStringLiteral("insert into Ink ([isDeleted],[canvasId],[editTime],[number],[inkCount]) "
                         "values (0,:canvasId,:editTime,:number,:inkCount)")
        : QStringLiteral("update Ink set number = :number, inkCount = :inkCount, editTime = :editTime "
                         "where canvasId = :canvasId");
    if (!run(db, pageSql, page, error))
        return false;

    // Rows of layers that no longer exist: every stored number not kept.
    const QVariantMap canvas{{QStringLiteral(":canvasId"), plan.canvasId}};
    if (plan.keptInkNumbers.isEmpty()) {
        if (!plan.insertPage
            && !run(db, QStringLiteral("delete from InkOperation where canvasId = :canvasId"), canvas, error))
            return false;
    } else {
        QVector<int> kept = plan.keptInkNumbers;
        std::sort(kept.begin(), kept.end());
        int previous = 0;
        for (int number : qAsConst(kept)) {
            if (number > previous + 1
                && !run(db, QStringLiteral("delete from InkOperation where canvasId = :canvasId and inkNumber > "
                                           ":previous and inkNumber < :current"),
                        {{QStringLiteral(":canvasId"), plan.canvasId}, {QStringLiteral(":previous"), previous},
                         {QStringLiteral(":current"), number}},
                        error))
                return false;
            previous = number;
        }
        if (!run(db, QStringLiteral("delete from InkOperation where canvasId = :canvasId and inkNumber > :previous"),
                 {{QStringLiteral(":canvasId"), plan.canvasId}, {QStringLiteral(":previous"), previous}}, error))
            return false;
    }
    // Stored layers first: the whiteboard only appends layers, so a stored layer's new number is
    // never above its old one, and the layers never stored take the numbers after them.
    for (const InkLayerPlan &layer : plan.layers)
        if (layer.oldInkNumber > 0 && !writeLayer(db, plan.canvasId, layer, key, error))
            return false;
    for (const InkLayerPlan &layer : plan.layers)
        if (layer.oldInkNumber == 0 && !writeLayer(db, plan.canvasId, layer, key, error))
            return false;
    return true;
}

} // namespace

QString numberText(qlonglong canvasId)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(canvasId >> 14);
    return time.toString(QStringLiteral("yyyyMMddHHmmsszzz"))
        + QStringLiteral("%1").arg(canvasId & 0x3FFF, 4, 10, QLatin1Char('0'));
}

void ensureIndex(QSqlDatabase &db)
{
    QSqlQuery(db).exec(QStringLiteral("create index if not exists InkOperation_canvas on InkOperation "
                                      "(canvasId, inkNumber, operationNumber)"));
}

bool readRows(QSqlDatabase &db, qlonglong canvasId, QVector<StoredRow> *rows, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select [inkNumber],[operationNumber],[canceled],[data] from [InkOperation] "
                                 "where canvasId = :canvasId order by inkNumber asc, operationNumber asc"));
    query.bindValue(QStringLiteral(":canvasId"), canvasId);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next())
        rows->append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toBool(), query.value(3).toString()});
    return true;
}

LoadedPage rebuild(const QVector<StoredRow> &rows, int inkCount, const QString &key, int maxThreads)
{
    LoadedPage page;
    const int count = std::max(inkCount, 1);
    for (int i = 0; i < count; ++i) {
        page.layers.push_back(std::make_unique<InkItem>());
        LayerMark mark;
        mark.inkNumber = inkCount > 0 ? i + 1 : 0;
        page.marks.append(mark);
    }
    // Decrypting, decoding and building each record's graphic is most of a load, and every row
    // does it on its own: the rows are prepared on several threads, then replayed in order here.
    std::vector<std::unique_ptr<OperationBasic>> records(size_t(rows.size()));
    forEachRow(rows.size(), maxThreads, [&](int i) {
        const StoredRow &row = rows.at(i);
        if (row.inkNumber < 1 || row.inkNumber > inkCount)
            return;
        InkItem &layer = *page.layers[size_t(row.inkNumber - 1)];
        std::unique_ptr<OperationBasic> record =
            OperationStore::decode(row.data, key, &layer.graphics(), layer.model(), &layer.trash());
        if (record)
            record->prepare();
        records[size_t(i)] = std::move(record);
    });
    // The layer of each row whose record was pushed; -1 for a skipped row.
    QVector<int> pushedOn(rows.size(), -1);
    for (int i = 0; i < rows.size(); ++i) {
        const StoredRow &row = rows.at(i);
        std::unique_ptr<OperationBasic> record = std::move(records[size_t(i)]);
        if (!record || !record->replay()) {
            ++page.skipped;
            continue;
        }
        page.layers[size_t(row.inkNumber - 1)]->pushOperation(std::move(record));
        pushedOn[i] = row.inkNumber - 1;
    }
    for (int i = rows.size() - 1; i >= 0; --i)
        if (rows.at(i).canceled && pushedOn.at(i) >= 0)
            page.layers[size_t(pushedOn.at(i))]->undo(true);
    for (size_t i = 0; i < page.layers.size(); ++i) {
        const InkItem &layer = *page.layers[i];
        LayerMark &mark = page.marks[int(i)];
        if (!layer.undoStack().empty()) {
            mark.undoLast = layer.undoStack().back()->number();
            mark.undoFirst = layer.undoStack().front()->number();
        }
        if (!layer.redoStack().empty()) {
            mark.redoFirst = layer.redoStack().front()->number();
            mark.redoLast = layer.redoStack().back()->number();
        }
    }
    if (page.skipped > 0)
        qWarning() << "Whiteboard: skipped" << page.skipped << "stored ink rows that do not read";
    return page;
}

bool save(QSqlDatabase &db, const InkSavePlan &plan, const QString &key, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    if (!writePage(db, plan, key, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

} // namespace InkCanvasStore
