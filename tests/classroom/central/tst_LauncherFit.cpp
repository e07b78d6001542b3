// Every activity view in the launcher as the teacher sees it: the launcher window of its fixed
// 355 x 666 on a real X server, its console panel showing each activity (responder, vote,
// true/false, sign-in, file distribution) in the states a lesson passes through, over the real
// activity modules. Every control of the panel (buttons, check boxes, text fields, spin boxes,
// click areas) must lie inside the window's page area, between the caption and the tab bar, and
// inside the view it scrolls in once scrolled to; none may lie past the right edge. A picture of
// each state is kept under <build>/screenshots. A question or a time limit typed into a view and
// started at once, without Enter, is the round's.
#include "app/AppQmlTypes.h"
#include "activities/ActivityRig.h"
#include "ClassState.h"
#include "QuickItems.h"
#include "ShellFixture.h"

#include "core/QmlSingleton.h"

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include "KestranelTestPaths.h"

namespace {

bool inherits(const QObject *object, const char *className)
{
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass()) {
        if (qstrcmp(m->className(), className) == 0)
            return true;
    }
    return false;
}

// What a user clicks or types into.
bool isControl(const QQuickItem *item)
{
    for (const char *name : {"QQuickMouseArea", "QQuickAbstractButton", "QQuickTextInput", "QQuickSpinBox",
                             "QQuickComboBox", "QQuickSlider"}) {
        if (inherits(item, name))
            return true;
    }
    return false;
}

QQuickItem *flickableOf(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (inherits(p, "QQuickFlickable"))
            return p;
    }
    return nullptr;
}

void collectControls(QQuickItem *root, QList<QQuickItem *> *out)
{
    if (!root->isVisible())
        return;
    if (isControl(root) && root->width() > 0 && root->height() > 0)
        *out << root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        collectControls(child, out);
}

QString describe(QQuickItem *item)
{
    QString text = item->property("text").toString();
    for (QQuickItem *p = item->parentItem(); text.isEmpty() && p; p = p->parentItem())
        text = p->property("text").toString();
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(), text);
}

bool within(const QRectF &outer, const QRectF &inner)
{
    return inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5 && inner.top() >= outer.top() - 0.5
           && inner.bottom() <= outer.bottom() + 0.5;
}

// Scrolls the item's flickable (when it has one) so that the item is in view, as a user would.
void scrollTo(QQuickItem *item, QQuickItem *flick)
{
    auto *content = flick->property("contentItem").value<QQuickItem *>();
    const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const qreal height = flick->height();
    const qreal maxY = qMax<qreal>(0, flick->property("contentHeight").toReal() - height);
    qreal y = flick->property("contentY").toReal();
    if (r.bottom() > y + height)
        y = r.bottom() - height;
    if (r.top() < y)
        y = r.top();
    flick->setProperty("contentY", qBound<qreal>(0, y, maxY));
}

} // namespace

class tst_LauncherFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<ActivityRig> r;
    std::unique_ptr<ShellFixture> m_shell;
    ClassState m_class;
    QTemporaryDir m_desk;
    QString m_outDir;
    QStringList m_warnings;

    QQuickWindow *launcher() { return m_shell->menuTool->bootWindowObject(); }

    // Every control of the page, scrolled into view, lies inside the launcher's page area and
    // inside its scrolling view; the list of those that do not.
    QStringList misfits(QQuickItem *page)
    {
        const QRectF area = page->mapRectToScene(page->boundingRect());
        QList<QQuickItem *> controls;
        collectControls(page, &controls);
        QStringList out;
        for (QQuickItem *c : qAsConst(controls)) {
            QQuickItem *flick = flickableOf(c);
            if (flick)
                scrollTo(c, flick);
            // The item's own rectangle (a text field's bounding rectangle also holds its scrolled text).
            const QRectF rect = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
            const QRectF view = flick ? flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height())).intersected(area)
                                      : area;
            // A control taller than its view (a cover) must still fit across it.
            const bool fits = rect.height() > view.height()
                                  ? rect.left() >= view.left() - 0.5 && rect.right() <= view.right() + 0.5
                                  : within(view, rect);
            if (!fits) {
                out << QStringLiteral("%1 at %2,%3 %4x%5 outside %6,%7 %8x%9")
                           .arg(describe(c))
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height())
                           .arg(view.x())
                           .arg(view.y())
                           .arg(view.width())
                           .arg(view.height());
            }
        }
        return out;
    }

    void shoot(const QString &name)
    {
        QTest::qWait(150);
        const QImage image = launcher()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_outDir + QStringLiteral("/launcher_fit_") + name + QStringLiteral(".png")));
    }

    // Lets the launcher lay its items out and draw them, as it has before a user can click.
    bool drawn()
    {
        QSignalSpy swapped(launcher(), &QQuickWindow::frameSwapped);
        launcher()->update();
        return swapped.wait();
    }

    // Opens the activity ("responder", "trueOrFalse" or "vote"), whose view then takes the panel;
    // its module.
    QObject *openActivity(const QString &activity)
    {
        ActivityRig &rig = *r;
        if (activity == QLatin1String("responder")) {
            rig.s.responder.start();
            return &rig.s.responder;
        }
        if (activity == QLatin1String("trueOrFalse")) {
            rig.s.trueOrFalse.init();
            return &rig.s.trueOrFalse;
        }
        rig.s.vote.init();
        return &rig.s.vote;
    }

    // The panel's shown item `name`, in view in the active and drawn launcher; null when it is
    // not shown.
    QQuickItem *shownOnPanel(const QString &name)
    {
        launcher()->requestActivate();
        if (!QTest::qWaitForWindowActive(launcher()))
            return nullptr;
        QQuickItem *page = findItem(launcher()->contentItem(), QStringLiteral("consolePanelPage"));
        QQuickItem *item = nullptr;
        if (!page || !QTest::qWaitFor([&] { return (item = findItem(page, name)) && item->isVisible(); }) || !drawn())
            return nullptr;
        scrollTo(item, flickableOf(item));
        return item;
    }

    // Clicks the panel's button `name` while `field` keeps the keyboard: its editing has not
    // finished, by Enter or by a focus that left it.
    void clickWhileEditing(const QString &name, QQuickItem *field)
    {
        QQuickItem *button = shownOnPanel(name);
        QVERIFY(button);
        QVERIFY(field->hasActiveFocus());
        clickCentre(launcher(), button);
    }

    void answerResponder(int count)
    {
        for (int i = 0; i < count; ++i) {
            r->s.env.now += 1200;
            r->queue(i, r->rankNotice(WireConst::ResponderReply, i + 1));
        }
        r->tick();
    }

    void reset()
    {
        ActivityRig &rig = *r;
        if (rig.s.responder.started())
            rig.s.responder.stop();
        if (rig.s.vote.inited())
            rig.s.vote.release();
        if (rig.s.trueOrFalse.inited())
            rig.s.trueOrFalse.release();
        if (rig.s.signIn.started())
            rig.s.signIn.stop();
        if (rig.s.distribution.displayed())
            rig.s.distribution.leave();
        if (QQuickItem *page = findItem(launcher()->contentItem(), QStringLiteral("consolePanelPage")))
            page->setProperty("signInViewOpen", false);
        if (rig.s.seatHost.vorelindKind() != WireConst::KindNone)
            rig.s.seatHost.endVorelind();
        m_class.setStarted(false);
        rig.drainAll();
    }

private slots:
    void initTestCase()
    {
        m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(m_outDir));
        r = std::make_unique<ActivityRig>(12);
        for (int i = 0; i < r->tiles.size(); ++i)
            r->tiles.at(i)->setName(i % 3 == 0 ? QStringLiteral("欧阳诗涵同学%1").arg(i + 1)
                                               : QStringLiteral("学生%1").arg(i + 1));
        m_shell = std::make_unique<ShellFixture>();
        keepWarnings();
        registerAppQmlTypes();
        registerQmlSingleton("SeatDispatchService", &m_class.map);
        registerQmlSingleton("MemberPart", &r->s.roster);
        registerQmlSingleton("ResponderModule", &r->s.responder);
        registerQmlSingleton("VoteModule", &r->s.vote);
        registerQmlSingleton("TrueOrFalseModule", &r->s.trueOrFalse);
        registerQmlSingleton("SignInModule", &r->s.signIn);
        registerQmlSingleton("FileDistributeModule", &r->s.distribution);
        m_shell->menuTool->setBootMenuNumber(1);
        m_shell->menuTool->toBoot();
        QVERIFY(launcher());
        QVERIFY(QTest::qWaitForWindowExposed(launcher()));
        QCOMPARE(launcher()->size(), QSize(355, 666));
    }
    void cleanupTestCase()
    {
        reset();
        m_shell.reset();
        r.reset();
    }
    void cleanup() { reset(); }

    void everyControlFits_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("view");
        QTest::newRow("no activity") << "idle" << "";
        QTest::newRow("responder, before the race") << "responder-ready" << "centralResponderView";
        QTest::newRow("responder, three graded answers") << "responder-answers" << "centralResponderView";
        QTest::newRow("vote, set-up with four options") << "vote-setup" << "centralVoteView";
        QTest::newRow("vote, set-up with ten options") << "vote-setup-10" << "centralVoteView";
        QTest::newRow("vote, running with answers") << "vote-running" << "centralVoteView";
        QTest::newRow("vote, ended") << "vote-ended" << "centralVoteView";
        QTest::newRow("true/false, set-up") << "truefalse-setup" << "centralTrueOrFalseView";
        QTest::newRow("true/false, running") << "truefalse-running" << "centralTrueOrFalseView";
        QTest::newRow("sign-in, twelve signed in") << "signin-running" << "centralSignInView";
        QTest::newRow("sign-in, ended") << "signin-ended" << "centralSignInView";
        QTest::newRow("distribution, five files to twelve seats") << "distribution" << "fileDistributeView";
    }
    void everyControlFits()
    {
        QFETCH(QString, state);
        QFETCH(QString, view);
        ActivityRig &rig = *r;
        QQuickItem *page = findItem(launcher()->contentItem(), QStringLiteral("consolePanelPage"));
        QVERIFY(page);

        if (state.startsWith(QLatin1String("responder"))) {
            rig.s.responder.start();
            rig.s.responder.configContent(QStringLiteral("长江流经哪些省份？请按从西到东的顺序说出它们的名字"));
            if (state == QLatin1String("responder-answers")) {
                rig.s.responder.activate(false);
                answerResponder(3);
            }
        } else if (state.startsWith(QLatin1String("vote"))) {
            rig.s.vote.init();
            rig.s.vote.changeTopic(QStringLiteral("明天春游去哪里？请选出你最想去的地方"));
            rig.s.vote.changeOptionCount(state == QLatin1String("vote-setup-10") ? 10 : 4);
            if (state == QLatin1String("vote-running") || state == QLatin1String("vote-ended")) {
                rig.s.vote.begin();
                for (int i = 0; i < 8; ++i)
                    rig.voteAnswer(i, {quint8(i % 4)}, i + 1);
                rig.tick();
            }
            if (state == QLatin1String("vote-ended"))
                rig.s.vote.end();
        } else if (state.startsWith(QLatin1String("truefalse"))) {
            rig.s.trueOrFalse.init();
            rig.s.trueOrFalse.changeContent(QStringLiteral("地球绕太阳一周大约需要三百六十五天"));
            if (state == QLatin1String("truefalse-running"))
                rig.s.trueOrFalse.begin();
        } else if (state.startsWith(QLatin1String("signin"))) {
            rig.s.signIn.start();
            for (int i = 0; i < rig.tiles.size(); ++i) {
                rig.s.env.now += 700;
                rig.queue(i, rig.rankNotice(WireConst::SignInReply, i + 1, rig.s.seatHost.signInNumber()));
            }
            rig.tick();
            if (state == QLatin1String("signin-ended"))
                rig.s.signIn.stop();
            page->setProperty("signInViewOpen", true);
        } else if (state == QLatin1String("distribution")) {
            rig.s.distribution.enter(true);
            for (int i = 0; i < 5; ++i) {
                const QString path = m_desk.filePath(QStringLiteral("第%1章 课件与练习题（含答案）.pdf").arg(i + 1));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(4096 * (i + 1), 'x'));
                file.close();
                rig.s.distribution.fileAppend(path);
            }
            QCOMPARE(rig.s.distribution.fileCount(), 5);
        }

        QQuickItem *shown = view.isEmpty() ? page : nullptr;
        if (!shown)
            QTRY_VERIFY((shown = findItem(page, view)) && shown->isVisible());
        QTest::qWait(50);
        const QStringList out = misfits(page);
        shoot(QString(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")),
                                                       QStringLiteral("_")));
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QLatin1Char('\n'))));
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    void typedQuestionStartsTheRound_data()
    {
        QTest::addColumn<QString>("activity");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArray>("question"); // the module's property that holds it
        QTest::addColumn<int>("questionCode");    // the command a seat is sent it in
        QTest::addColumn<int>("beginCode");
        QTest::addColumn<QString>("shown"); // what the running round's view shows before it
        QTest::newRow("抢答: typed, then 开始抢答")
            << "responder" << "responderContentInput" << "responderActivate" << QByteArray("content")
            << int(WireConst::ResponderQuestion) << int(WireConst::ResponderActivate) << "题目: ";
        QTest::newRow("判断: typed, then 开始")
            << "trueOrFalse" << "trueOrFalseContentInput" << "trueOrFalseBegin" << QByteArray("content")
            << int(WireConst::TrueOrFalseQuestion) << int(WireConst::TrueOrFalseBegin) << "题目: ";
        QTest::newRow("投票: typed, then 开始")
            << "vote" << "voteTopicInput" << "voteBegin" << QByteArray("configTopic")
            << int(WireConst::VoteContent) << int(WireConst::VoteBegin) << "主题: ";
    }

    // The teacher types the question into the activity's view and clicks its start at once,
    // without Enter: the round runs with that question on the teacher's view and on the seats.
    void typedQuestionStartsTheRound()
    {
        QFETCH(QString, activity);
        QFETCH(QString, input);
        QFETCH(QString, start);
        QFETCH(QByteArray, question);
        QFETCH(int, questionCode);
        QFETCH(int, beginCode);
        QFETCH(QString, shown);
        ActivityRig &rig = *r;
        QObject *module = openActivity(activity);
        QQuickItem *field = shownOnPanel(input);
        QVERIFY(field);
        rig.drainAll();

        clickCentre(launcher(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed as an input method hands a phrase over.
        const QString typed = QStringLiteral("长江流经哪些省份");
        QInputMethodEvent phrase;
        phrase.setCommitString(typed);
        QCoreApplication::sendEvent(field, &phrase);
        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(module->property(question.constData()).toString(), QString());
        clickWhileEditing(start, field);

        QCOMPARE(module->property(question.constData()).toString(), typed);
        QTRY_VERIFY(showsText(findItem(launcher()->contentItem(), QStringLiteral("consolePanelPage")), shown + typed));
        // A seat has the question before the round begins.
        QString asked;
        bool begun = false;
        for (const Sent &sent : ActivityRig::drain(rig.tiles.at(0))) {
            if (sent.code == quint32(questionCode) && !begun)
                asked = sent.text;
            begun = begun || sent.code == quint32(beginCode);
        }
        QVERIFY(begun);
        QCOMPARE(asked, typed);
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    void typedLimitStartsTheRound_data()
    {
        QTest::addColumn<QString>("activity");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("limitCode"); // the command a seat is sent the limit in
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("seconds");
        QTest::newRow("投票: 5 minutes typed, then 开始")
            << "vote" << "limitMinutes" << "voteBegin" << int(WireConst::VoteContent) << "5" << 300;
        QTest::newRow("判断: 5 seconds typed, then 开始")
            << "trueOrFalse" << "limitSeconds" << "trueOrFalseBegin" << int(WireConst::TrueOrFalseBegin) << "5" << 65;
        QTest::newRow("投票: minutes emptied, then 开始: the minute it showed")
            << "vote" << "limitMinutes" << "voteBegin" << int(WireConst::VoteContent) << "" << 60;
        // The box's validator lets two digits above its bound stand while the field is edited.
        QTest::newRow("判断: 75 seconds typed, then 开始: held to 59")
            << "trueOrFalse" << "limitSeconds" << "trueOrFalseBegin" << int(WireConst::TrueOrFalseBegin) << "75" << 119;
    }

    // The time limit typed into a box of the view and started at once, without Enter, is the
    // round's (the minute it starts with by default stays beside typed seconds).
    void typedLimitStartsTheRound()
    {
        QFETCH(QString, activity);
        QFETCH(QString, box);
        QFETCH(QString, start);
        QFETCH(int, limitCode);
        QFETCH(QString, typed);
        QFETCH(int, seconds);
        ActivityRig &rig = *r;
        openActivity(activity);
        QQuickItem *spin = shownOnPanel(box);
        QVERIFY(spin);
        rig.drainAll();

        auto *field = spin->property("contentItem").value<QQuickItem *>();
        QVERIFY(field);
        clickCentre(launcher(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(launcher(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(launcher(), Qt::Key_Delete);
        for (const QChar digit : typed)
            QTest::keyClick(launcher(), digit.toLatin1());
        QCOMPARE(field->property("text").toString(), typed);
        clickWhileEditing(start, field);

        quint32 sent = 0;
        for (const Sent &s : ActivityRig::drain(rig.tiles.at(0))) {
            if (s.code == quint32(limitCode))
                sent = s.seconds;
        }
        QCOMPARE(int(sent), seconds);
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    // The sign-in is reached from the panel's "签到", runs beside a vote and keeps its result
    // until the teacher closes the view.
    void signInIsReachedFromThePanel()
    {
        ActivityRig &rig = *r;
        QQuickItem *page = findItem(launcher()->contentItem(), QStringLiteral("consolePanelPage"));
        QQuickItem *button = findItem(page, QStringLiteral("signInButton"));
        QVERIFY(button);
        // Without a class the button cannot be used (the multi-host lesson clicks it in a class).
        QVERIFY(!button->isEnabled());
        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(rig.s.signIn.started());
        QQuickItem *signInView = nullptr;
        QTRY_VERIFY((signInView = findItem(page, QStringLiteral("centralSignInView"))) && signInView->isVisible());
        rig.queue(0, rig.rankNotice(WireConst::SignInReply, 1, rig.s.seatHost.signInNumber()));
        rig.tick();
        QTRY_VERIFY(showsText(signInView, QStringLiteral("已签到 1 / 12")));
        // A vote started meanwhile takes the panel; the sign-in runs on and comes back after it.
        rig.s.vote.init();
        QTRY_VERIFY(!signInView->isVisible());
        QVERIFY(rig.s.signIn.started());
        rig.s.vote.release();
        QTRY_VERIFY(signInView->isVisible());
        QMetaObject::invokeMethod(findItem(signInView, QStringLiteral("signInStop")), "clicked");
        QVERIFY(!rig.s.signIn.started());
        QVERIFY(showsText(signInView, QStringLiteral("已结束")));
        QMetaObject::invokeMethod(findItem(signInView, QStringLiteral("signInClose")), "clicked");
        QTRY_VERIFY(!findItem(page, QStringLiteral("centralSignInView")));
    }

    void greyedActivitySaysWhatHoldsIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("inClass");
        QTest::addColumn<int>("running");
        QTest::addColumn<QString>("reason");
        const int none = WireConst::KindNone;
        QTest::newRow("抢答 before a class") << "responderHold" << false << none << "未上课";
        QTest::newRow("投票 before a class") << "voteHold" << false << none << "未上课";
        QTest::newRow("判断 before a class") << "trueOrFalseHold" << false << none << "未上课";
        QTest::newRow("签到 before a class") << "signInHold" << false << none << "未上课";
        QTest::newRow("文件下发 before a class") << "distributeHold" << false << none << "未上课";
        QTest::newRow("抢答 while the desktop is shared")
            << "responderHold" << true << int(WireConst::KindScreenShare) << "正在向学生共享画面";
        QTest::newRow("投票 while a seat's desktop is watched")
            << "voteHold" << true << int(WireConst::KindDesktopMonitor) << "正在监控学生屏幕";
        QTest::newRow("判断 while the cinema runs")
            << "trueOrFalseHold" << true << int(WireConst::KindVideoLive) << "网络影院进行中";
        QTest::newRow("文件下发 while a seat's camera is watched")
            << "distributeHold" << true << int(WireConst::KindCameraMonitor) << "正在查看学生摄像头";
        // The sign-in runs beside the other activities.
        QTest::newRow("签到 while the desktop is shared: offered")
            << "signInHold" << true << int(WireConst::KindScreenShare) << "";
        QTest::newRow("抢答 in a class that runs nothing: offered") << "responderHold" << true << none << "";
        // An activity's own round (or open view) does not hold its own button.
        QTest::newRow("抢答 while its own round runs: offered")
            << "responderHold" << true << int(WireConst::KindResponder) << "";
        QTest::newRow("投票 while its own round runs: offered") << "voteHold" << true << int(WireConst::KindVote) << "";
        QTest::newRow("判断 while its own round runs: offered")
            << "trueOrFalseHold" << true << int(WireConst::KindTrueOrFalse) << "";
        QTest::newRow("文件下发 while its own view is open: offered")
            << "distributeHold" << true << int(WireConst::KindFileDistribute) << "";
    }

    // Each activity button of the launcher's "互动" section, greyed before a class or while another
    // activity holds the class, tells the pointer above it why, in a tip inside the launcher; an
    // offered button tells nothing.
    void greyedActivitySaysWhatHoldsIt()
    {
        QFETCH(QString, button);
        QFETCH(bool, inClass);
        QFETCH(int, running);
        QFETCH(QString, reason);
        QQuickItem *page = findItem(launcher()->contentItem(), QStringLiteral("consolePanelPage"));
        QVERIFY(page);
        m_class.setStarted(inClass);
        if (running != WireConst::KindNone)
            r->s.seatHost.beginVorelind(running);
        QQuickItem *hold = findItem(page, button);
        QVERIFY(hold);
        QQuickItem *control = hold->childItems().value(0);
        QVERIFY(control && control->isVisible());
        QVERIFY2(liesInside(launcher(), control), "the button fits the launcher");
        QTRY_COMPARE(hold->property("reason").toString(), reason);
        QCOMPARE(control->isEnabled(), reason.isEmpty());
        if (reason.isEmpty()) {
            hoverShows(launcher(), control, QString());
            QVERIFY(!hold->property("telling").toBool());
        } else {
            QTRY_VERIFY(hoverShows(launcher(), control, reason));
            QQuickItem *tip = popupShowing(launcher(), reason);
            QVERIFY(tip);
            QVERIFY2(liesInside(launcher(), tip), "the tip fits the launcher");
        }
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

private:
    void keepWarnings()
    {
        QObject::connect(m_shell->engine.get(), &QQmlEngine::warnings, m_shell->engine.get(),
                         [this](const QList<QQmlError> &errors) {
                             for (const QQmlError &e : errors)
                                 m_warnings << e.toString();
                         });
    }
};

QTEST_MAIN(tst_LauncherFit)
#include "tst_LauncherFit.moc"
