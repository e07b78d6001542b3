#pragma once

#include "board/whiteboard/InkSavePlan.h"
#include "board/whiteboard/LayerMark.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class InkItem;

// The stored form of whiteboard pages: one "Ink" row per page, one encrypted "InkOperation" row per
// undo record. Every function works on the connection it is given, so that the store's own thread
// can run them on its own connection.
namespace InkCanvasStore {

struct StoredRow
{
    int inkNumber = 0;
    int operationNumber = 0;
    bool canceled = false;
    QString data;
};

// A page rebuilt from its rows: its layers (no parent, on the calling thread) and their marks.
struct LoadedPage
{
    std::vector<std::unique_ptr<InkItem>> layers;
    QVector<LayerMark> marks;
    int skipped = 0;
};

// The page number text of a canvas id: its millisecond part as local "yyyyMMddHHmmsszzz" and its
// counter as four digits.
QString numberText(qlonglong canvasId);

// The index that page loads and saves look rows up by; harmless when it exists or cannot be made.
void ensureIndex(QSqlDatabase &db);

// A page's rows in layer and operation order; false with a reason when the select fails.
bool readRows(QSqlDatabase &db, qlonglong canvasId, QVector<StoredRow> *rows, QString *error);

// Rebuilds inkCount layers (at least one) from the rows: each row is decrypted, decoded, replayed
// and pushed on its layer, then the canceled rows are undone from the last one back. A row that
// does not decode, names no record, lies outside the layers or does not fit is skipped. The rows
// are decoded on up to maxThreads threads (the calling one included); they replay on this one.
constexpr int kMaxLoadThreads = 4;
LoadedPage rebuild(const QVector<StoredRow> &rows, int inkCount, const QString &key,
                   int maxThreads = kMaxLoadThreads);

// Carries out one page's save in a single transaction; every statement is checked and the first
// failure rolls all of it back. The connection must be open.
bool save(QSqlDatabase &db, const InkSavePlan &plan, const QString &key, QString *error);

} // namespace InkCanvasStore
