#include "InkFixture.h"
#include "WireBytes.h"

#include "board/ink/OperationBasicEdit.h"
#include "board/ink/OperationDelete.h"
#include "board/ink/OperationLevel.h"
#include "board/ink/OperationStore.h"

#include <QSignalSpy>
#include <QtTest>

#include <typeinfo>

using namespace InkFixture;

namespace {

// One record of every class, each fitting the three-graphic layer of InkFixture::fillThree
// (row 0 stroke, row 1 line, row 2 rectangle), numbered 7.
std::unique_ptr<OperationBasic> makeRecord(const QString &name, InkItem &layer)
{
    std::unique_ptr<OperationBasic> made;
    if (name == QLatin1String("add stroke")) {
        auto r = record<OperationAddStroke>(layer);
        r->setIndexAndExtra(-1, GraphicTypePen);
        r->setStroke(8, kRed, {{1, 2}, {3, 4}}, {1.0, 0.5});
        made = std::move(r);
    } else if (name == QLatin1String("add line")) {
        made = lineRecord(layer, QLineF(30, 80, 150, 90));
    } else if (name == QLatin1String("add arrow")) {
        made = lineRecord(layer, QLineF(30, 80, 150, 90), GraphicTypeArrow);
        made->setIndex(3);
    } else if (name == QLatin1String("add ellipse")) {
        made = rectRecord(layer, QRectF(110, 40, 60, 40), GraphicTypeEllipse);
    } else if (name == QLatin1String("add mosaic")) {
        auto r = record<OperationAddMosaicStroke>(layer);
        r->setIndexAndExtra(-1, GraphicTypeMosaic);
        r->setMosaic(30, {{5, 5}, {25, 5}});
        made = std::move(r);
    } else if (name == QLatin1String("edit pen")) {
        auto r = record<OperationEditPen>(layer);
        r->setIndex(1);
        r->setPen(6, kRed);
        made = std::move(r);
    } else if (name == QLatin1String("edit fill")) {
        auto r = record<OperationEditFill>(layer);
        r->setIndex(2);
        r->setFill(kRed);
        made = std::move(r);
    } else if (name == QLatin1String("edit eraser")) {
        auto r = record<OperationEditEraser>(layer);
        r->setIndex(0);
        r->addGraphic(2, 20, {QLineF(100, 60, 180, 60)});
        made = std::move(r);
    } else if (name == QLatin1String("edit position")) {
        auto r = record<OperationEditPosition>(layer);
        r->setIndex(0);
        r->setPosition(12.5, -3);
        made = std::move(r);
    } else if (name == QLatin1String("edit rotation")) {
        auto r = record<OperationEditRotaion>(layer);
        r->setIndex(2);
        r->setRotation(45);
        made = std::move(r);
    } else if (name == QLatin1String("edit dot")) {
        auto r = record<OperationEditDot>(layer);
        r->setIndex(1);
        r->setDot(QPointF(10, 20), GraphicCommonLine::EndDot);
        made = std::move(r);
    } else if (name == QLatin1String("edit diag")) {
        auto r = record<OperationEditDiag>(layer);
        r->setIndex(2);
        r->setRect(QRectF(100, 30, 80, 50));
        made = std::move(r);
    } else if (name == QLatin1String("delete")) {
        made = record<OperationDelete>(layer);
        made->setIndex(2);
    } else if (name == QLatin1String("level")) {
        made = record<OperationLevel>(layer);
        made->setIndexAndExtra(0, 2);
    }
    if (made)
        made->setNumber(7);
    return made;
}

const QStringList &recordNames()
{
    static const QStringList names = {"add stroke", "add line", "add arrow", "add ellipse", "add mosaic",
                                      "edit pen", "edit fill", "edit eraser", "edit position", "edit rotation",
                                      "edit dot", "edit diag", "delete", "level"};
    return names;
}

// The layer's lists without graphic identities: two layers built alike compare equal.
QStringList lookOf(InkItem &layer)
{
    QStringList lines = state(layer);
    for (QString &line : lines) {
        const int first = line.indexOf(QLatin1Char(' '));
        line.remove(first + 1, line.indexOf(QLatin1Char(' '), first + 1) - first);
    }
    return lines;
}

std::unique_ptr<OperationBasic> readBack(const QByteArray &buffer, InkItem &layer)
{
    return OperationStore::fromBuffer(buffer, &layer.graphics(), layer.model(), &layer.trash());
}

} // namespace

class tst_OperationRecords : public QObject
{
    Q_OBJECT

private slots:
    // Every record class writes the literal head and payload, and what it reads back writes
    // the same bytes again.
    void storedBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("add stroke: two points, one pressure each")
            << "add stroke"
            << hex("0000000100000007ffffffff0000000100000008ffed1c2400023ff000000000000040000000000000004008"
                   "000000000000401000000000000000023ff00000000000003fe0000000000000");
        QTest::newRow("add line at -1 -> FF FF FF FF")
            << "add line"
            << hex("0000000100000007ffffffff0000000200000006ff3f48cc403e00000000000040540000000000004062c000"
                   "000000004056800000000000");
        QTest::newRow("add arrow at row 3")
            << "add arrow"
            << hex("0000000100000007000000030000000300000006ff3f48cc403e00000000000040540000000000004062c000"
                   "000000004056800000000000");
        QTest::newRow("add ellipse: border, fill, rectangle")
            << "add ellipse"
            << hex("0000000100000007ffffffff0000000800000006ff3f48ccff22b14c405b8000000000004044000000000000"
                   "404e0000000000004044000000000000");
        QTest::newRow("add mosaic: size and points")
            << "add mosaic"
            << hex("0000000100000007ffffffff0000000a0000001e000240140000000000004014000000000000403900000000"
                   "00004014000000000000");
        QTest::newRow("edit pen") << "edit pen" << hex("0000000200000007000000010000000100000006ffed1c24");
        QTest::newRow("edit fill") << "edit fill" << hex("00000002000000070000000200000002ffed1c24");
        QTest::newRow("edit eraser: four counted lists")
            << "edit eraser"
            << hex("0000000200000007000000000000000300010000000200010000001400010000000100014059000000000000"
                   "404e0000000000004066800000000000404e000000000000");
        QTest::newRow("edit position")
            << "edit position" << hex("000000020000000700000000000000044029000000000000c008000000000000");
        QTest::newRow("edit rotation") << "edit rotation" << hex("000000020000000700000002000000054046800000000000");
        QTest::newRow("edit dot: end 2")
            << "edit dot" << hex("000000020000000700000001000000064024000000000000403400000000000000000002");
        QTest::newRow("edit diag")
            << "edit diag"
            << hex("000000020000000700000002000000074059000000000000403e00000000000040540000000000004049000000"
                   "000000");
        QTest::newRow("delete: head only") << "delete" << hex("00000003000000070000000200000000");
        QTest::newRow("level: rows in the head") << "level" << hex("00000004000000070000000000000002");
    }

    void storedBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        InkItem layer;
        const auto written = makeRecord(name, layer);
        const QByteArray buffer = OperationStore::toBuffer(*written);
        QCOMPARE(buffer.toHex(), bytes.toHex());
        QCOMPARE(buffer.size(), OperationHead::kSize + written->payloadSize());

        const auto read = readBack(buffer, layer);
        QVERIFY(read);
        const auto &readRecord = *read;
        const auto &writtenRecord = *written;
        QCOMPARE(typeid(readRecord).name(), typeid(writtenRecord).name());
        QCOMPARE(read->number(), 7);
        QCOMPARE(read->payloadSize(), written->payloadSize());
        QCOMPARE(OperationStore::toBuffer(*read).toHex(), bytes.toHex());
    }

    void payloadSizes_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QList<int>>("segmentsPerGraphic");
        QTest::addColumn<int>("strokeBytes");
        QTest::addColumn<int>("mosaicBytes");
        QTest::addColumn<int>("eraserBytes");
        QTest::newRow("empty") << 0 << QList<int>() << 12 << 6 << 8;
        QTest::newRow("1 point, one graphic of 1 segment") << 1 << QList<int> {1} << 36 << 22 << 52;
        QTest::newRow("100 points, graphics of 3 and 5 segments") << 100 << QList<int> {3, 5} << 2412 << 1606 << 288;
    }

    // payloadSize() is what is written: 12 + 24 N for a stroke (one pressure per point),
    // 6 + 16 N for a mosaic, 8 + 4 (A + B + C) + 32 S for an eraser.
    void payloadSizes()
    {
        QFETCH(int, points);
        QFETCH(QList<int>, segmentsPerGraphic);
        InkItem layer;
        QList<QPointF> line;
        for (int i = 0; i < points; ++i)
            line << QPointF(i, i * 0.5);
        auto stroke = strokeRecord(layer, line);
        auto mosaic = record<OperationAddMosaicStroke>(layer);
        mosaic->setMosaic(20, line);
        auto eraser = record<OperationEditEraser>(layer);
        for (int g = 0; g < segmentsPerGraphic.size(); ++g)
            QVERIFY(eraser->addGraphic(g, 20, repeated<QLineF>(segmentsPerGraphic.at(g), QLineF(0, 0, 5, 5))));

        QFETCH(int, strokeBytes);
        QFETCH(int, mosaicBytes);
        QFETCH(int, eraserBytes);
        const std::pair<OperationBasic *, int> cases[] = {
            {stroke.get(), strokeBytes}, {mosaic.get(), mosaicBytes}, {eraser.get(), eraserBytes}};
        for (const auto &[written, expected] : cases) {
            QCOMPARE(written->payloadSize(), expected);
            QCOMPARE(OperationStore::toBuffer(*written).size(), OperationHead::kSize + expected);
        }
    }

    // A stored record whose counts promise more than it holds, holds more than they promise, or
    // names no record class is refused as a whole.
    void badStored_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray strokeHead = hex("0000000100000001ffffffff0000000100000008ffed1c24");
        QTest::newRow("head of 15 bytes") << hex("000000030000000700000002000000");
        QTest::newRow("stroke: 65535 points announced, one present")
            << strokeHead + hex("ffff3ff00000000000004000000000000000");
        QTest::newRow("stroke: one point, 5 pressures announced, one present")
            << strokeHead + hex("00013ff000000000000040000000000000000005") + hex("3ff0000000000000");
        QTest::newRow("stroke: no pressure count") << strokeHead + hex("00013ff00000000000004000000000000000");
        QTest::newRow("stroke: NaN coordinate")
            << strokeHead + hex("00017ff800000000000040000000000000000001") + hex("3ff0000000000000");
        QTest::newRow("pen: a byte after the payload") << hex("0000000200000007000000010000000100000006ffed1c2400");
        QTest::newRow("pen: width beyond int") << hex("0000000200000007000000010000000180000000ffed1c24");
        QTest::newRow("rotation: infinite") << hex("000000020000000700000002000000057ff0000000000000");
        QTest::newRow("eraser: 2 rows, 1 width, 2 counts")
            << hex("00000002000000070000000000000003") + hex("00020000000000000001") + hex("000100000014")
                   + hex("00020000000000000000") + hex("0000");
        QTest::newRow("eraser: counts do not share out the segments")
            << hex("00000002000000070000000000000003") + hex("000100000002") + hex("000100000014")
                   + hex("000100000002") + hex("0001") + QByteArray(32, '\0');
        QTest::newRow("eraser: 65535 segments announced, none present")
            << hex("00000002000000070000000000000003") + hex("000100000002") + hex("000100000014")
                   + hex("00010000ffff") + hex("ffff");
        QTest::newRow("eraser: count beyond 16 bits in one graphic")
            << hex("00000002000000070000000000000003") + hex("000100000002") + hex("000100000014")
                   + hex("000100010000") + hex("0000");
        QTest::newRow("delete with a payload byte") << hex("0000000300000007000000020000000000");
        QTest::newRow("kind 5") << hex("00000005000000070000000200000000");
        QTest::newRow("add of graphicType 4") << hex("0000000100000007ffffffff00000004");
        QTest::newRow("edit subtype 8") << hex("0000000200000007000000000000000800000000");
    }

    void badStored()
    {
        QFETCH(QByteArray, bytes);
        InkItem layer;
        QString error;
        QVERIFY(!OperationStore::fromBuffer(bytes, &layer.graphics(), layer.model(), &layer.trash(), &error));
        QVERIFY(!error.isEmpty());
    }

    // Cut anywhere, no record reads.
    void everyTruncationIsRefused()
    {
        InkItem layer;
        for (const QString &name : recordNames()) {
            const QByteArray whole = OperationStore::toBuffer(*makeRecord(name, layer));
            for (int size = 0; size < whole.size(); ++size)
                QVERIFY2(!readBack(whole.left(size), layer), qPrintable(QStringLiteral("%1 cut to %2").arg(name).arg(size)));
        }
    }

    // The stored text is the record's bytes in base64, encrypted under the key; another key or
    // a damaged text gives no record.
    void storedText()
    {
        InkItem layer;
        const auto written = makeRecord(QStringLiteral("edit eraser"), layer);
        const QString stored = OperationStore::encode(*written, QStringLiteral("Ab3dE6"));
        QVERIFY(!stored.isEmpty());
        QCOMPARE(OperationStore::decodeBuffer(stored, QStringLiteral("Ab3dE6")), OperationStore::toBuffer(*written));
        auto read = OperationStore::decode(stored, QStringLiteral("Ab3dE6"), &layer.graphics(), layer.model(),
                                           &layer.trash());
        QVERIFY(read);
        QCOMPARE(OperationStore::toBuffer(*read), OperationStore::toBuffer(*written));

        QString error;
        QVERIFY(!OperationStore::decode(stored, QStringLiteral("Zz9yX8"), &layer.graphics(), layer.model(),
                                        &layer.trash(), &error));
        QVERIFY(!error.isEmpty());
        QString damaged = stored;
        damaged[5] = damaged[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY(!OperationStore::decode(damaged, QStringLiteral("Ab3dE6"), &layer.graphics(), layer.model(),
                                        &layer.trash()));
        QVERIFY(!OperationStore::decode(QStringLiteral("not a record"), QStringLiteral("Ab3dE6"), &layer.graphics(),
                                        layer.model(), &layer.trash()));
    }

    void redoThenUndoIsIdentity_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : recordNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    // Done by replay, undone, redone and undone again: the graphics list comes back to what it
    // was before the record, the trash and every graphic to the same state each time, and the
    // redo gives what the replay gave.
    void redoThenUndoIsIdentity()
    {
        QFETCH(QString, name);
        InkItem layer;
        fillThree(layer);
        const QStringList before = state(layer);
        QVERIFY(applyRecord(layer, makeRecord(name, layer)));
        const QStringList done = state(layer);
        QVERIFY(done != before);

        QVERIFY(layer.undo(false));
        const QStringList undone = state(layer);
        QCOMPARE(undone.filter(QRegularExpression(QStringLiteral("^list "))), before);
        QVERIFY(layer.redo(false));
        QCOMPARE(state(layer), done);
        QVERIFY(layer.undo(false));
        QCOMPARE(state(layer), undone);
        QVERIFY(layer.redo(true));
        QVERIFY(layer.undo(true));
        QCOMPARE(state(layer), undone);
    }

    // An Add at -1 appends (replay and redo) and takes the last row away (undo); the model hears
    // of each row unless the step is silent.
    void addAtMinusOneAppends()
    {
        InkItem layer;
        fillThree(layer);
        QSignalSpy inserted(layer.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(layer.model(), &QAbstractItemModel::rowsRemoved);
        auto add = lineRecord(layer, QLineF(0, 0, 40, 40), GraphicTypeArrow);
        OperationBasicAdd *raw = add.get();
        QVERIFY(applyRecord(layer, std::move(add)));
        QCOMPARE(layer.graphics().last(), raw->graphic());
        QCOMPARE(inserted.count(), 0);

        layer.undo(false);
        QCOMPARE(layer.graphicCount(), 3);
        QCOMPARE(layer.trash(), GraphicList {raw->graphic()});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 3);

        layer.redo(false);
        QCOMPARE(layer.graphics().last(), raw->graphic());
        QVERIFY(layer.trash().isEmpty());
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);

        layer.undo(true);
        layer.redo(true);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
    }

    // Stacking order: the model hears the removal of the old row and the insertion at the new.
    void levelMovesRows()
    {
        InkItem layer;
        fillThree(layer);
        const GraphicList order = layer.graphics();
        QVERIFY(applyRecord(layer, makeRecord(QStringLiteral("level"), layer)));
        QCOMPARE(layer.graphics(), (GraphicList {order[1], order[2], order[0]}));
        QSignalSpy moved(layer.model(), &QAbstractItemModel::rowsInserted);
        layer.undo(false);
        QCOMPARE(layer.graphics(), order);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(1).toInt(), 0);
    }

    // A deleted graphic comes back on undo even when an undone Add put another graphic in the
    // trash after it.
    void deleteBringsBackItsOwnGraphic()
    {
        InkItem layer;
        fillThree(layer);
        GraphicBasic *rectangle = layer.graphics().at(2);
        // The deleting gesture moves the graphic itself, then pushes the record.
        layer.model()->beginRemoveRows(QModelIndex(), 2, 2);
        layer.trash().append(layer.graphics().takeAt(2));
        layer.model()->endRemoveRows();
        auto del = record<OperationDelete>(layer);
        del->setIndex(2);
        layer.pushOperation(std::move(del));
        QVERIFY(applyRecord(layer, strokeRecord(layer, {{5, 100}, {50, 120}})));
        GraphicBasic *stroke = layer.graphics().last();

        for (int round = 0; round < 2; ++round) {
            layer.undo(false);
            layer.undo(false);
            QCOMPARE(layer.graphicCount(), 3);
            QCOMPARE(layer.graphics().at(2), rectangle);
            QCOMPARE(layer.trash(), GraphicList {stroke});
            layer.redo(false);
            layer.redo(false);
            QCOMPARE(layer.graphics().last(), stroke);
            QCOMPARE(layer.trash(), GraphicList {rectangle});
        }
    }

    // After rebind(3, 10, ...) an Add at -1 stays -1, other rows move by 3, numbers by 10, and
    // the record works on the other layer.
    void rebindShiftsRows()
    {
        InkItem from, to;
        struct Case
        {
            std::unique_ptr<OperationBasic> record;
            int index;
            int extra;
        };
        std::vector<Case> cases;
        cases.push_back({makeRecord(QStringLiteral("add line"), from), -1, GraphicTypeLine});
        cases.push_back({makeRecord(QStringLiteral("add arrow"), from), 6, GraphicTypeArrow});
        cases.push_back({makeRecord(QStringLiteral("edit diag"), from), 5, OperationBasicEdit::EditDiag});
        cases.push_back({makeRecord(QStringLiteral("delete"), from), 5, 0});
        cases.push_back({makeRecord(QStringLiteral("level"), from), 3, 5});
        auto eraser = record<OperationEditEraser>(from);
        eraser->addGraphic(0, 10, {});
        eraser->addGraphic(2, 10, {});
        OperationEditEraser *rawEraser = eraser.get();
        // The eraser's rows move; its graphic index is not used.
        cases.push_back({std::move(eraser), 0, OperationBasicEdit::EditEraser});

        for (Case &c : cases) {
            const int number = c.record->number();
            c.record->rebind(3, 10, &to.graphics(), to.model(), &to.trash());
            QCOMPARE(c.record->graphicIndex(), c.index);
            QCOMPARE(c.record->extra(), c.extra);
            QCOMPARE(c.record->number(), number + 10);
            QCOMPARE(c.record->graphics(), &to.graphics());
            QCOMPARE(c.record->trash(), &to.trash());
            QCOMPARE(c.record->model(), to.model());
        }
        QCOMPARE(rawEraser->rows(), (QList<int> {3, 5}));
    }

    void dotReplayLandsOnPoint_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("start") << int(GraphicCommonLine::StartDot) << QPointF(12.25, 140.5);
        QTest::newRow("end") << int(GraphicCommonLine::EndDot) << QPointF(190.75, 3.125);
    }

    void dotReplayLandsOnPoint()
    {
        QFETCH(int, which);
        QFETCH(QPointF, point);
        InkItem layer;
        fillThree(layer);
        auto dot = record<OperationEditDot>(layer);
        dot->setIndex(1);
        dot->setDot(point, which);
        QVERIFY(applyRecord(layer, std::move(dot)));
        const QLineF line = static_cast<GraphicCommonLine *>(layer.graphics().at(1))->line();
        QCOMPARE(which == GraphicCommonLine::StartDot ? line.p1() : line.p2(), point);
    }

    // A record that does not fit the layer is refused by replay and changes nothing.
    void replayChecksRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("rowsOutside");
        QTest::newRow("pen at row 3 of 3") << "edit pen" << 3 << 1 << true;
        QTest::newRow("pen at row -1") << "edit pen" << -1 << 1 << true;
        QTest::newRow("fill on the stroke") << "edit fill" << 0 << 2 << true;
        QTest::newRow("dot on the rectangle") << "edit dot" << 2 << 6 << true;
        QTest::newRow("diag on the line") << "edit diag" << 1 << 7 << true;
        QTest::newRow("delete row 3") << "delete" << 3 << 0 << true;
        QTest::newRow("level to row 3") << "level" << 0 << 3 << true;
        QTest::newRow("level from row -2") << "level" << -2 << 0 << true;
        QTest::newRow("add at row 4 of 3") << "add line" << 4 << 2 << true;
        QTest::newRow("add at row -2") << "add line" << -2 << 2 << true;
        QTest::newRow("add line of graphicType 6") << "add line" << -1 << 6 << false;
        QTest::newRow("add rectangle of graphicType 5") << "add ellipse" << -1 << 5 << false;
    }

    void replayChecksRows()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(int, extra);
        QFETCH(bool, rowsOutside);
        InkItem layer;
        fillThree(layer);
        const QStringList before = state(layer);
        auto r = makeRecord(name, layer);
        r->setIndexAndExtra(index, extra);
        QVERIFY(!r->replay());
        QCOMPARE(state(layer), before);
        if (!rowsOutside)
            return;
        // A stray redo or undo of a record with rows outside the list is refused the same way.
        r->redo(false);
        r->undo(false);
        QCOMPARE(state(layer), before);
    }

    // An eraser row outside the list refuses the whole record before any graphic is erased.
    void eraserChecksEveryRowFirst()
    {
        InkItem layer;
        fillThree(layer);
        const QStringList before = state(layer);
        auto eraser = record<OperationEditEraser>(layer);
        eraser->addGraphic(2, 20, {QLineF(100, 60, 180, 60)});
        eraser->addGraphic(5, 20, {QLineF(0, 0, 10, 10)});
        QVERIFY(!eraser->replay());
        QCOMPARE(state(layer), before);
    }

    // The stored lists count in 16 bits: a record takes segments up to 65535 in all.
    void eraserSegmentBound()
    {
        InkItem layer;
        auto eraser = record<OperationEditEraser>(layer);
        QVERIFY(eraser->addGraphic(0, 20, repeated<QLineF>(65000, QLineF(0, 0, 1, 1))));
        QVERIFY(!eraser->addGraphic(1, 20, repeated<QLineF>(536, QLineF(0, 0, 1, 1))));
        QCOMPARE(eraser->rows().size(), 1);
        QVERIFY(eraser->addGraphic(1, 20, repeated<QLineF>(535, QLineF(0, 0, 1, 1))));
        const QByteArray buffer = OperationStore::toBuffer(*eraser);
        QCOMPARE(buffer.size(), OperationHead::kSize + 8 + 4 * 6 + 32 * 65535);
        const auto read = readBack(buffer, layer);
        QVERIFY(read);
        QCOMPARE(static_cast<OperationEditEraser *>(read.get())->segments().size(), 65535);
    }

    void redoAfterTurn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("turnWhileUndone");
        for (const char *name : {"edit position", "edit dot", "edit diag", "edit rotation", "edit eraser"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, turned while undone").arg(name))) << name << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, turned while done").arg(name))) << name << false;
        }
    }

    // A quarter turn of the canvas between a record's undo and its redo (or before both) leaves
    // the graphic where the turned canvas has it, as on a layer that was turned with the change
    // done.
    void redoAfterTurn()
    {
        QFETCH(QString, name);
        QFETCH(bool, turnWhileUndone);
        InkItem turned, reference;
        fillThree(turned);
        fillThree(reference);
        QVERIFY(applyRecord(turned, makeRecord(name, turned)));
        QVERIFY(applyRecord(reference, makeRecord(name, reference)));
        QVERIFY(reference.turnNinety(1, 140, 220));

        if (turnWhileUndone) {
            turned.undo(false);
            turned.turnNinety(1, 140, 220);
        } else {
            turned.turnNinety(1, 140, 220);
            turned.undo(false);
        }
        turned.redo(false);
        QCOMPARE(lookOf(turned), lookOf(reference));
    }
};

QTEST_MAIN(tst_OperationRecords)
#include "tst_OperationRecords.moc"
