#include "QuickItems.h"
#include "RecordsFixture.h"
#include "SqliteCli.h"
#include "TestStore.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"
#include "history/HistoryQmlTypes.h"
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
        // Times and answers of the entries whose pages are read below, with single-digit parts
        // that must be written with two digits.
        const QString details = QStringLiteral(
            "update LogTeam set userName = 'Teacher Han' where batch = 1; "
            "update LogSignInActivity set beginTime = %1, endTime = %1 + 95000 where batch = 1 and number = 2; "
            "update LogSignInActivitySubmit set signedInTime = %2 where batch = 1 and number = 2 and rank = 1; "
            "update LogResponderActivity set round = 3, activateTime = %3 where batch = 1 and number = 3; "
            "update LogResponderActivitySubmit set answerRight = (rank = 1), responderTime = %4"
            " where batch = 1 and number = 3; "
            "update LogTrueOrFalseActivity set round = 2, answer = 1, limitSeconds = 90, costSeconds = 65, collected = 1,"
            " trueChoiceCount = 1, falseChoiceCount = 1 where batch = 1 and number = 5; "
            "update LogTrueOrFalseActivitySubmit set choice = (rank = 1), answerTime = %4 where batch = 1 and number = 5; "
            "update LogSignIn set signInTime = %2 where batch = 2 and number = 2; "
            "update LogResponder set buttonNumber = 3, grade = 1, responderTime = %4 where batch = 2 and number = 3; "
            "update LogTrueOrFalse set round = 4, rank = 2, choice = 0, rightChoice = 1, limitSeconds = 30"
            " where batch = 2 and number = 5;")
                                    .arg(RecordsFixture::at("2024-03-04 08:02:00.000"))
                                    .arg(RecordsFixture::at("2024-03-04 08:02:05.000"))
                                    .arg(RecordsFixture::at("2024-03-04 08:03:01.000"))
                                    .arg(RecordsFixture::at("2024-03-04 08:03:09.000"));
        QVERIFY(sqliteRows(TestStore::databaseFile(), details).isEmpty());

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

    // Each detail page shows its entry: the labels of its fields with the stored values, names
    // found by seat, times with two-digit parts and durations in words.
    void pageShowsItsRecord_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<qlonglong>("identity");
        QTest::addColumn<qlonglong>("batch");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("texts");
        const qlonglong central = RecordsFixture::Identity1;
        const qlonglong seat = RecordsFixture::Identity2;
        QTest::newRow("central begin") << "RecordBegin" << central << 1LL << 1
                                       << QStringList{"团队名称:", "一班", "主机用户:", "Teacher Han", "团队成员数:", "公告标题"};
        QTest::newRow("seat begin") << "RecordBegin" << seat << 2LL << 1
                                    << QStringList{"二班", "登录名:", "学生2", "登录位置:"};
        QTest::newRow("central end") << "RecordEnd" << central << 1LL << 20
                                     << QStringList{"持续时间:", "1小时", "文件收集数:"};
        QTest::newRow("sign-in run") << "RecordSignInActivity" << central << 1LL << 2
                                     << QStringList{"签到数:", "2/3", "签到用时:", "1分 35秒",
                                                    "1  学生1  2024-03-04 08:02:05", "学生2"};
        QTest::newRow("responder run") << "RecordResponderActivity" << central << 1LL << 3
                                       << QStringList{"抢答: 第3轮", "开始时间:", "2024-03-04 08:03:01", "内容:", "抢答题",
                                                      "学生1", "2024-03-04 08:03:09", "正确", "错误"};
        QTest::newRow("true/false run") << "RecordTrueOfFalseActivity" << central << 1LL << 5
                                        << QStringList{"判断: 第2轮", "限时:", "01:30", "耗时:", "1分 5秒", "主动收集:", "是",
                                                       "正确答案:", "对: 1  错: 1", "判断题", "2024-03-04 08:03:09"};
        QTest::newRow("seat sign-in") << "RecordSignIn" << seat << 2LL << 2
                                      << QStringList{"签到排名:", "2", "签到时间:", "2024-03-04 08:02:05"};
        QTest::newRow("seat responder") << "RecordResponder" << seat << 2LL << 3
                                        << QStringList{"随机抢答(3):", "排名:", "抢答时间", "2024-03-04 08:03:09",
                                                       "抢答结果:", "正确", "抢答题"};
        QTest::newRow("seat true/false") << "RecordTrueOfFalse" << seat << 2LL << 5
                                         << QStringList{"判断: 第4轮", "提交排名:", "选择:", "错", "正确选择:", "对",
                                                        "时间限制:", "30", "判断题"};
    }
    void pageShowsItsRecord()
    {
        QFETCH(QString, page);
        QFETCH(qlonglong, identity);
        QFETCH(qlonglong, batch);
        QFETCH(int, number);
        QFETCH(QStringList, texts);
        m_menuArg.setLogIdentity(identity);
        m_menuArg.setLogBatch(batch);
        m_menuArg.setLogNumber(number);
        auto view = show(QStringLiteral("qrc:///Record/SubPage/%1_SubPage.qml").arg(page));
        QVERIFY(view->rootObject());
        for (const QString &text : texts)
            QVERIFY2(showsText(view->rootObject(), text), qPrintable(text));
        // No time of day is written with single-digit parts.
        QVERIFY(!showsText(view->rootObject(), QStringLiteral(" 8:")));
        m_menuArg.setLogIdentity(0);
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
};

QTEST_MAIN(tst_RecordPagesQml)
#include "tst_RecordPagesQml.moc"
