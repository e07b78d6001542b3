#include "InkFixture.h"

#include "CountingInkPainter.h"
#include "ManualPlayTimer.h"
#include "board/ink/InkPlayer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace InkFixture;

namespace {

// Two layers of 3 and 5 strokes, a player over them with a hand-fired timer.
struct Stage
{
    Stage(QList<int> sizes = {3, 5})
    {
        for (int size : sizes) {
            auto *layer = new InkItem;
            for (int i = 0; i < size; ++i)
                applyRecord(*layer, strokeRecord(*layer, {{10.0 + 20 * i, 10}, {20.0 + 20 * i, 40}}));
            layers.append(layer);
            before.append(state(*layer));
        }
        auto manual = std::make_unique<ManualPlayTimer>();
        timer = manual.get();
        player.setTimer(std::move(manual));
        player.setPainter(&painter, &layers);
    }
    ~Stage() { qDeleteAll(layers); }

    QList<int> graphicCounts() const
    {
        QList<int> out;
        for (InkItem *layer : layers)
            out << layer->graphicCount();
        return out;
    }
    bool backAsBefore() const
    {
        for (int i = 0; i < layers.size(); ++i) {
            if (state(*layers[i]) != before[i] || layers[i]->redoCount() != 0)
                return false;
        }
        return true;
    }

    QList<InkItem *> layers;
    QList<QStringList> before;
    CountingInkPainter painter;
    ManualPlayTimer *timer = nullptr;
    InkPlayer player;
};

} // namespace

class tst_InkPlayer : public QObject
{
    Q_OBJECT

private slots:
    // The first step runs at once, the next ones on each timeout, one record per layer that has
    // one left; after step 3 only the second layer grows, and the last step ends the replay.
    void playsStepByStep()
    {
        Stage stage;
        QSignalSpy playing(&stage.player, &InkPlayer::playingChanged);
        QSignalSpy number(&stage.player, &InkPlayer::playNumberChanged);
        stage.player.play();
        QVERIFY(stage.player.playing());
        QCOMPARE(stage.player.playCount(), 5);
        QCOMPARE(stage.player.playNumber(), 1);
        QCOMPARE(stage.graphicCounts(), (QList<int> {1, 1}));
        QVERIFY(stage.timer->isActive());
        QCOMPARE(stage.timer->interval(), 50);
        QCOMPARE(stage.painter.updates, 1);

        const QList<QList<int>> expected = {{2, 2}, {3, 3}, {3, 4}};
        for (const QList<int> &counts : expected) {
            QVERIFY(stage.timer->fire());
            QCOMPARE(stage.graphicCounts(), counts);
        }
        QCOMPARE(stage.player.playNumber(), 4);
        QVERIFY(stage.timer->fire());
        QCOMPARE(stage.graphicCounts(), (QList<int> {3, 5}));
        QVERIFY(!stage.player.playing());
        QVERIFY(!stage.timer->isActive());
        QCOMPARE(playing.count(), 2);
        QCOMPARE(number.count(), 5);
        QCOMPARE(stage.painter.updates, 5);
        QVERIFY(stage.backAsBefore());
    }

    void pauseHoldsAndResumes()
    {
        Stage stage;
        stage.player.play();
        stage.timer->fire();
        stage.player.pause();
        QVERIFY(stage.player.paused());
        QVERIFY(!stage.timer->fire());
        QCOMPARE(stage.player.playNumber(), 2);
        QSignalSpy paused(&stage.player, &InkPlayer::pausedChanged);
        stage.player.pause();
        QCOMPARE(paused.count(), 0);
        stage.player.play();
        QVERIFY(!stage.player.paused());
        QCOMPARE(paused.count(), 1);
        QVERIFY(stage.timer->fire());
        QCOMPARE(stage.player.playNumber(), 3);
        QCOMPARE(stage.graphicCounts(), (QList<int> {3, 3}));
    }

    void seek_data()
    {
        QTest::addColumn<bool>("pausedFirst");
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("numberSignals");
        QTest::newRow("back to 0: every layer empty") << false << 0 << QList<int> {0, 0} << 1;
        QTest::newRow("forward to 4 while paused") << true << 4 << QList<int> {3, 4} << 1;
        QTest::newRow("to the end") << false << 5 << QList<int> {3, 5} << 1;
        QTest::newRow("to where it is: nothing") << false << 2 << QList<int> {2, 2} << 0;
        QTest::newRow("past the end: nothing") << false << 6 << QList<int> {2, 2} << 0;
        QTest::newRow("below 0: nothing") << true << -1 << QList<int> {2, 2} << 0;
    }

    // Seeking redoes or undoes the layers to the step; the timer keeps its state, and the
    // replay ends with the next timeout after a seek to the end.
    void seek()
    {
        QFETCH(bool, pausedFirst);
        QFETCH(int, target);
        QFETCH(QList<int>, counts);
        QFETCH(int, numberSignals);
        Stage stage;
        stage.player.play();
        stage.timer->fire();
        if (pausedFirst)
            stage.player.pause();
        QSignalSpy number(&stage.player, &InkPlayer::playNumberChanged);
        const int updates = stage.painter.updates;
        stage.player.seek(target);
        QCOMPARE(stage.graphicCounts(), counts);
        QCOMPARE(number.count(), numberSignals);
        QCOMPARE(stage.painter.updates, updates + numberSignals);
        QCOMPARE(stage.timer->isActive(), !pausedFirst);
        if (target == 5) {
            QVERIFY(stage.timer->fire());
            QVERIFY(!stage.player.playing());
        }
        stage.player.stop();
        QVERIFY(stage.backAsBefore());
    }

    // Stopping, paused at step 2 of 5, redoes the rest without step signals and repaints once.
    void stopRestoresLayers()
    {
        Stage stage;
        stage.player.play();
        stage.timer->fire();
        stage.player.pause();
        QSignalSpy number(&stage.player, &InkPlayer::playNumberChanged);
        QSignalSpy paused(&stage.player, &InkPlayer::pausedChanged);
        const int updates = stage.painter.updates;
        stage.player.stop();
        QVERIFY(!stage.player.playing());
        QVERIFY(!stage.player.paused());
        QCOMPARE(paused.count(), 1);
        QCOMPARE(number.count(), 0);
        QCOMPARE(stage.painter.updates, updates + 1);
        QVERIFY(!stage.timer->isActive());
        QVERIFY(stage.backAsBefore());

        // Stopping after a seek back to 0 brings everything back too.
        stage.player.play();
        stage.player.seek(0);
        stage.player.stop();
        QVERIFY(stage.backAsBefore());
        stage.player.stop();
        QVERIFY(stage.backAsBefore());
    }

    // Three layers of 3, 5 and 0 records: the empty layer is left alone.
    void threeLayers()
    {
        Stage stage({3, 5, 0});
        stage.player.play();
        QCOMPARE(stage.player.playCount(), 5);
        QCOMPARE(stage.graphicCounts(), (QList<int> {1, 1, 0}));
        while (stage.timer->fire()) {
        }
        QVERIFY(stage.backAsBefore());
    }

    void nothingToPlay()
    {
        Stage stage({0, 0});
        QSignalSpy playing(&stage.player, &InkPlayer::playingChanged);
        stage.player.play();
        QVERIFY(!stage.player.playing());
        QCOMPARE(playing.count(), 0);
        QVERIFY(!stage.timer->isActive());
        QCOMPARE(stage.painter.updates, 0);
    }

    void speed()
    {
        Stage stage;
        QSignalSpy interval(&stage.player, &InkPlayer::playIntervalChanged);
        stage.player.speed(50);
        QCOMPARE(interval.count(), 0);
        stage.player.speed(200);
        QCOMPARE(interval.count(), 1);
        QCOMPARE(stage.player.playInterval(), 200);
        QCOMPARE(stage.timer->interval(), 200);
    }

    // The real timer steps the replay through the event loop.
    void realTimer()
    {
        InkItem layer;
        for (int i = 0; i < 3; ++i)
            applyRecord(layer, strokeRecord(layer, {{10.0 + 20 * i, 10}, {20.0 + 20 * i, 40}}));
        QList<InkItem *> layers {&layer};
        CountingInkPainter painter;
        InkPlayer player;
        player.setPainter(&painter, &layers);
        player.speed(1);
        player.play();
        QTRY_VERIFY(!player.playing());
        QCOMPARE(layer.graphicCount(), 3);
        QCOMPARE(painter.updates, 3);
    }
};

QTEST_MAIN(tst_InkPlayer)
#include "tst_InkPlayer.moc"
