#include "QuickItems.h"
#include "RecordsFixture.h"
#include "SqliteCli.h"
#include "TestStore.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"
#include "history/HistoryQmlTypes.h"
#include "history/Record_PageItem.h"
#include "history/Record_PageVModel.h"

#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>
#include "KestranelTestPaths.h"

// The records pages on a real X server over the seeded history: every page loads, the list pages
// and selects, and the central vote run and the seat's vote are shot under <build>/screenshots.
class tst_RecordPagesQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<RecordsFixture> m_fixture;
    MenuArgPart m_menuArg{nullptr};
    QString m_outDir;

    static std::unique_ptr<QQuickView> show(const QString &url)
    {
        return showPage(url, QSize(900, 640), nullptr, QColor("#f4f6fa"));
    }
    void shoot(QQuickView &view, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);
        const QImage shot = view.grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(m_outDir + QLatin1Char('/') + name));
    }
    static void picture(const QString &path, const QColor &color, const QString &label)
    {
        QImage image(320, 160, QImage::Format_RGB32);
        image.fill(color);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, label);
        painter.end();
        image.save(path, "PNG");
    }

private slots:
    void initTestCase()
    {
        m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(m_outDir));
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{});
        m_fixture = std::make_unique<RecordsFixture>(*m_store);
        m_fixture->seed();
        picture(RecordsFixture::pictures() + "/shared.png", QColor("#2080f0"), QStringLiteral("春游地点"));
        picture(RecordsFixture::receive() + "/Vote/seat-vote.png", QColor("#18a058"), QStringLiteral("春游地点"));
        // A fuller vote run and seat vote than the fixture's.
        const QVariantMap run{{"identity", RecordsFixture::Identity1}, {"batch", 1}, {"number", 8}};
        RecordsFixture::insert("LogVoteActivitySubmit", {{"identity", RecordsFixture::Identity1}, {"batch", 1},
                                                          {"number", 8}, {"rank", 3}, {"row", 1}, {"column", 3},
                                                          {"choiceBuffer", int(0xA0000000u)},
                                                          {"answerTime", RecordsFixture::at("2024-03-04 08:09:12.000")}});
        const QString sql = QStringLiteral(
            "update LogVoteActivity set round = 2, topic = '明天去哪里春游？', minAnswerCount = 1, maxAnswerCount = 2,"
            " activateTime = %1 where batch = 1 and number = 8; "
            "update LogVoteActivityOption set content = case choiceIndex when 0 then '公园' when 1 then '博物馆'"
            " else '动物园' end, choiceCount = choiceIndex + 1, isRight = (choiceIndex = 1) where batch = 1 and number = 8; "
            "update LogVoteActivitySubmit set choiceBuffer = %2, answerTime = %3 where batch = 1 and number = 8 and rank < 3; "
            "update LogVote set round = 2, rank = 1, topic = '明天去哪里春游？', minAnswerCount = 1, maxAnswerCount = 2,"
            " limitSeconds = 60, activeSeconds = 13, submitSeconds = 20, isCollected = 0 where batch = 2 and number = 8; "
            "update LogVoteOption set content = case choiceIndex when 0 then '公园' when 1 then '博物馆' else '动物园' end,"
            " checked = (choiceIndex > 0), isRight = (choiceIndex = 1) where batch = 2 and number = 8;")
                                .arg(RecordsFixture::at("2024-03-04 08:08:00.000"))
                                .arg(int(0x40000000))
                                .arg(RecordsFixture::at("2024-03-04 08:08:40.000"));
        QVERIFY(sqliteRows(TestStore::databaseFile(), sql).isEmpty());
        Q_UNUSED(run);

        ThemeSingletons::registerTypes();
        MenuArgPart::qmlTypeId = registerQmlSingleton("MenuArgPart", &m_menuArg);
        registerHistoryQmlTypes();
    }

    void everyPageLoads_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *p : {"RecordBegin", "RecordEnd", "RecordResponderActivity", "RecordSignInActivity",
                              "RecordVoteActivity", "RecordTrueOfFalseActivity", "RecordSignIn", "RecordResponder",
                              "RecordVote", "RecordTrueOfFalse"})
            QTest::newRow(p) << QStringLiteral("qrc:///Record/SubPage/%1_SubPage.qml").arg(QLatin1String(p));
    }
    void everyPageLoads()
    {
        QFETCH(QString, page);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(page));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
    }

    void centralVoteRun()
    {
        m_menuArg.setLogIdentity(RecordsFixture::Identity1);
        m_menuArg.setLogBatch(1);
        m_menuArg.setLogNumber(8);
        auto view = show(QStringLiteral("qrc:///Record/SubPage/RecordVoteActivity_SubPage.qml"));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("投票: 第2轮")));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("多选, 选项数: 1~2")));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("正确答案")));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("A,C")));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("学生3")));
        shoot(*view, QStringLiteral("record_vote_activity.png"));
    }

    void seatVote()
    {
        m_menuArg.setLogIdentity(RecordsFixture::Identity2);
        m_menuArg.setLogBatch(2);
        m_menuArg.setLogNumber(8);
        auto view = show(QStringLiteral("qrc:///Record/SubPage/RecordVote_SubPage.qml"));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("明天去哪里春游？")));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("博物馆")));
        shoot(*view, QStringLiteral("record_vote_seat.png"));
    }

    // The list page shows the newest page, and selecting a row opens its detail page. Built
    // without a window: what it draws is the detail pages' matter, shot above.
    void listAndDetail()
    {
        m_menuArg.setLogIdentity(0);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///Record/Page/Record_Page.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *list = root->findChild<QQuickItem *>(QStringLiteral("recordList"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 20);
        auto *vm = root->findChild<Record_PageVModel *>();
        QVERIFY(vm);
        vm->selectRecord(1);
        auto *detail = root->findChild<QQuickItem *>(QStringLiteral("recordDetail"));
        QVERIFY(detail);
        QTRY_VERIFY(detail->property("item").value<QObject *>());
        QCOMPARE(detail->property("item").value<QObject *>()->objectName(), QStringLiteral("recordResponderActivityPage"));
        m_menuArg.setLogIdentity(0); // "关闭"
        QTRY_VERIFY(!detail->property("item").value<QObject *>());
    }

    // A vote run that a crash ended (closed at the next start, its entry marked by an edit time):
    // its row in the list says so, and so does the page above its detail.
    void interruptedRun()
    {
        QVERIFY(sqliteRows(TestStore::databaseFile(),
                           QStringLiteral("update LogItem set editTime = %1 where batch = 3 and number = 16")
                               .arg(RecordsFixture::at("2024-03-07 09:00:00.000")))
                    .isEmpty());
        m_menuArg.setLogIdentity(0);
        auto view = show(QStringLiteral("qrc:///Record/Page/Record_Page.qml"));
        auto *vm = view->rootObject()->findChild<Record_PageVModel *>();
        QVERIFY(vm);
        QTRY_VERIFY(!vm->rows().isEmpty());
        int index = -1;
        for (int i = 0; i < vm->rows().size(); ++i) {
            QCOMPARE(vm->rows().at(i)->interrupted(), vm->rows().at(i)->number() == 16);
            if (vm->rows().at(i)->number() == 16)
                index = i;
        }
        QVERIFY(index >= 0);
        QCOMPARE(vm->rows().at(index)->logType(), 7);
        auto *list = findItem(view->rootObject(), QStringLiteral("recordList"));
        QVERIFY(list);
        QTRY_VERIFY(showsText(list, QStringLiteral("已中断")));
        // The mark shows on that row alone, and every row's time still fits beside it.
        QTRY_COMPARE(findItems(list, QStringLiteral("interruptedTag"), true).size(), 1);
        const QList<QQuickItem *> times = findItems(list, QStringLiteral("recordTime"), true);
        QVERIFY(!times.isEmpty());
        for (QQuickItem *time : times)
            QVERIFY2(time->property("contentWidth").toReal() <= time->width(), qPrintable(time->property("text").toString()));
        QVERIFY(!vm->selectedInterrupted());
        vm->selectRecord(index);
        QVERIFY(vm->selectedInterrupted());
        auto *notice = findItem(view->rootObject(), QStringLiteral("interruptedNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(showsText(notice, QStringLiteral("此活动因程序意外退出而中断")));
        shoot(*view, QStringLiteral("record_interrupted.png"));
        vm->selectRecord(index == 0 ? 1 : 0);
        QVERIFY(!vm->selectedInterrupted());
        QTRY_VERIFY(!notice->isVisible());
        m_menuArg.setLogIdentity(0);
    }
};

QTEST_MAIN(tst_RecordPagesQml)
#include "tst_RecordPagesQml.moc"
