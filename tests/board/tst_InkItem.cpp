#include "InkFixture.h"

#include "LogCapture.h"
#include "board/ink/OperationBasicEdit.h"
#include "board/ink/OperationStore.h"

#include <QSignalSpy>
#include <QtTest>

using namespace InkFixture;

namespace {

std::unique_ptr<OperationEditPen> penRecord(InkItem &layer, int row, int width)
{
    auto pen = record<OperationEditPen>(layer);
    pen->setIndex(row);
    pen->setPen(width, kBlue);
    return pen;
}

QList<int> numbers(const InkItem::RecordStack &stack)
{
    QList<int> out;
    for (const auto &r : stack)
        out << r->number();
    return out;
}

} // namespace

class tst_InkItem : public QObject
{
    Q_OBJECT

private slots:
    // Numbers run 1, 2, 3 per layer and are not reused after an undo; a pushed record drops the
    // redo stack and frees the graphic of an undone Add.
    void numbering()
    {
        InkItem layer;
        fillThree(layer);
        QCOMPARE(numbers(layer.undoStack()), (QList<int> {1, 2, 3}));
        QVERIFY(layer.undo(false));
        QCOMPARE(layer.trash().size(), 1);
        layer.pushOperation(penRecord(layer, 0, 4));
        QCOMPARE(numbers(layer.undoStack()), (QList<int> {1, 2, 4}));
        QVERIFY(layer.redoStack().empty());
        QVERIFY(layer.trash().isEmpty());
        QCOMPARE(layer.counter(), 4);

        // A loaded record keeps its number, and the numbering goes on from it.
        auto loaded = penRecord(layer, 0, 5);
        loaded->setNumber(9);
        layer.pushOperation(std::move(loaded));
        layer.pushOperation(penRecord(layer, 0, 6));
        QCOMPARE(numbers(layer.undoStack()), (QList<int> {1, 2, 4, 9, 10}));
    }

    // canUndo and canRedo follow the stacks and signal only on a change; a step on an empty
    // stack is refused and changes nothing.
    void stackFlags()
    {
        InkItem layer;
        QSignalSpy canUndo(&layer, &InkItem::canUndoChanged);
        QSignalSpy canRedo(&layer, &InkItem::canRedoChanged);
        QVERIFY(!layer.undo(false));
        QVERIFY(!layer.redo(false));
        QCOMPARE(canUndo.count() + canRedo.count(), 0);

        applyRecord(layer, strokeRecord(layer, {{1, 1}, {9, 9}}));
        applyRecord(layer, strokeRecord(layer, {{1, 5}, {9, 5}}));
        QVERIFY(layer.canUndo());
        QCOMPARE(canUndo.count(), 1);
        layer.undo(false);
        QVERIFY(layer.canRedo());
        QCOMPARE(canRedo.count(), 1);
        layer.undo(false);
        QVERIFY(!layer.canUndo());
        QCOMPARE(canUndo.count(), 2);
        QCOMPARE(layer.undoCount(), 0);
        QCOMPARE(layer.redoCount(), 2);
        layer.redo(false);
        layer.redo(false);
        QVERIFY(layer.canUndo());
        QVERIFY(!layer.canRedo());
        QCOMPARE(canUndo.count(), 3);
        QCOMPARE(canRedo.count(), 2);
    }

    void topGroups()
    {
        InkItem layer;
        QCOMPARE(layer.undoTopGroup(), 0);
        auto pen = penRecord(layer, 0, 3);
        pen->setGroup(5);
        applyRecord(layer, strokeRecord(layer, {{1, 1}, {9, 9}}));
        applyRecord(layer, std::move(pen));
        QCOMPARE(layer.undoTopGroup(), 5);
        QCOMPARE(layer.redoTopGroup(), 0);
        layer.undo(true);
        QCOMPARE(layer.undoTopGroup(), 0);
        QCOMPARE(layer.redoTopGroup(), 5);
    }

    // clear() empties stacks and lists, resets the model, the selection and the numbering.
    void clear()
    {
        InkItem layer;
        fillThree(layer);
        layer.undo(false);
        layer.setSelectedIndex(1);
        layer.setSelectedGraphic(layer.graphics().at(1));
        QSignalSpy reset(layer.model(), &QAbstractItemModel::modelReset);
        QVERIFY(layer.clear());
        QVERIFY(layer.undoStack().empty() && layer.redoStack().empty());
        QVERIFY(layer.graphics().isEmpty() && layer.trash().isEmpty());
        QVERIFY(!layer.canUndo() && !layer.canRedo());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(layer.selectedIndex(), -1);
        QVERIFY(!layer.selectedGraphic());
        applyRecord(layer, strokeRecord(layer, {{1, 1}, {9, 9}}));
        QCOMPARE(layer.undoStack().back()->number(), 1);

        layer.undo(false);
        layer.pushOperation(penRecord(layer, 0, 1));
        layer.clear();
        QVERIFY(!layer.clear());
        QCOMPARE(reset.count(), 2);
    }

    void flagsEmitEveryTime()
    {
        InkItem layer;
        QSignalSpy editable(&layer, &InkItem::editableChanged);
        QSignalSpy half(&layer, &InkItem::opacityHalfChanged);
        QSignalSpy checked(&layer, &InkItem::checkedChanged);
        QSignalSpy selected(&layer, &InkItem::selectedIndexChanged);
        layer.setEditable(true);
        layer.setEditable(true);
        layer.setOpacityHalf(false);
        QVERIFY(layer.setProperty("checked", true));
        layer.setChecked(true);
        layer.setSelectedIndex(-1);
        layer.setSelectedIndex(2);
        layer.setSelectedIndex(2);
        QCOMPARE(editable.count(), 2);
        QCOMPARE(half.count(), 1);
        QCOMPARE(checked.count(), 2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(layer.property("selectedIndex").toInt(), 2);
    }

    // QML reads the graphics through the list model: the reflected fields by role, nothing
    // outside the list.
    void listModel()
    {
        InkItem layer;
        fillThree(layer);
        auto *model = layer.property("graphicList").value<QAbstractListModel *>();
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 3);
        const QHash<int, QByteArray> roles = model->roleNames();
        QCOMPARE(roles.value(0), QByteArray("graphicType"));
        QCOMPARE(roles.value(4), QByteArray("boundHeight"));
        QCOMPARE(model->data(model->index(1), 0).toInt(), int(GraphicTypeLine));
        QCOMPARE(model->data(model->index(2), 1).toDouble(), layer.graphics().at(2)->boundX);
        QVERIFY(!model->data(model->index(3), 0).isValid());
        QVERIFY(!model->data(QModelIndex(), 0).isValid());
    }

    void turnNinety()
    {
        InkItem layer;
        QVERIFY(!layer.turnNinety(1, 100, 100));
        applyRecord(layer, strokeRecord(layer, {{10, 10}, {30, 10}}));
        layer.undo(false);
        // The graphic is only in the trash, and still turns.
        const double before = layer.trash().at(0)->boundY;
        QVERIFY(layer.turnNinety(2, 200, 200));
        QVERIFY(layer.trash().at(0)->boundY > before);
        QVERIFY(layer.undoStack().empty());
    }

    // A layer is rebuilt from its stored rows; the first row that does not decode or does not fit
    // ends the rebuild, and it and the rows after it are skipped with one log line.
    void restoreLayer_data()
    {
        QTest::addColumn<int>("badRow");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("restored");
        QTest::newRow("all good") << -1 << "" << 5;
        QTest::newRow("row 3 of another key") << 2 << "key" << 2;
        QTest::newRow("row 1 not a stored text") << 0 << "text" << 0;
        QTest::newRow("row 4 names a row outside the layer") << 3 << "row" << 3;
    }

    void restoreLayer()
    {
        QFETCH(int, badRow);
        QFETCH(QString, damage);
        QFETCH(int, restored);
        const QString key = QStringLiteral("Qw7eR2");
        InkItem source;
        QStringList rows;
        auto store = [&](std::unique_ptr<OperationBasic> r, int row) {
            const bool outside = row == badRow && damage == QLatin1String("row");
            if (outside)
                r->setIndex(7);
            rows << OperationStore::encode(*r, row == badRow && damage == QLatin1String("key") ? QStringLiteral("Other1") : key);
            if (row == badRow && damage == QLatin1String("text"))
                rows.last() = QStringLiteral("%%%");
            if (!outside)
                applyRecord(source, std::move(r));
        };
        store(strokeRecord(source, {{10, 10}, {60, 20}}), 0);
        store(lineRecord(source, QLineF(5, 50, 90, 60)), 1);
        store(rectRecord(source, QRectF(40, 30, 50, 30)), 2);
        store(penRecord(source, 1, 12), 3);
        auto fill = record<OperationEditFill>(source);
        fill->setIndex(2);
        fill->setFill(kRed);
        store(std::move(fill), 4);

        LogCapture log;
        InkItem layer;
        QCOMPARE(OperationStore::restoreLayer(layer, rows, key), restored);
        QCOMPARE(layer.undoCount(), restored);
        QCOMPARE(log.count(QStringLiteral("Ink load:")), badRow < 0 ? 0 : 1);
        if (badRow < 0)
            QCOMPARE(state(layer).size(), state(source).size());
        // The stored numbers come back.
        QCOMPARE(numbers(layer.undoStack()), numbers(source.undoStack()).mid(0, restored));
    }
};

QTEST_MAIN(tst_InkItem)
#include "tst_InkItem.moc"
