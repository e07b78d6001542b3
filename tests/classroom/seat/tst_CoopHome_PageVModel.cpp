#include "SeatRig.h"

#include "classroom/seat/CoopHome_PageVModel.h"
#include "core/Notice_Floating.h"

#include <QSignalSpy>
#include <QtTest>

// The seat home page's model over the real login part and host list.
class tst_CoopHome_PageVModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<Seat> seat;
    std::unique_ptr<Notice_Floating> notice;
    std::unique_ptr<CoopHome_PageVModel> page;

    void makePage()
    {
        page = std::make_unique<CoopHome_PageVModel>();
        page->setParts(&seat->loginPart, &seat->apply, &seat->dns, seat->agent.get(), notice.get());
        page->setFtpClientDir(seat->env.ftpClient);
    }

private slots:
    void init()
    {
        CoopHome_PageVModel::resetLoginInfoLoaded();
        seat = std::make_unique<Seat>();
        notice = std::make_unique<Notice_Floating>();
        makePage();
    }
    void cleanup()
    {
        page.reset();
        notice.reset();
        seat.reset();
    }

    void versionCheck_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("hostVersion");
        QTest::addColumn<bool>("passes");
        QTest::newRow("same minor, other patch and build") << 0 << QList<int>{1, 6, 9, 7} << true;
        QTest::newRow("older minor") << 0 << QList<int>{1, 5, 2, 0} << false;
        QTest::newRow("index past the end") << 5 << QList<int>{1, 5, 2, 0} << true;
        QTest::newRow("negative index") << -1 << QList<int>{1, 5, 2, 0} << true;
    }
    void versionCheck()
    {
        QFETCH(int, index);
        QFETCH(QList<int>, hostVersion);
        QFETCH(bool, passes);
        for (int i = 0; i < 4; ++i)
            seat->dns.dnsAt(0)->versions[size_t(i)] = quint16(hostVersion[i]);
        QCOMPARE(page->versionCheck(index), passes);
    }

    void storedChartLoadsWithoutQuerying()
    {
        QSignalSpy querying(page.get(), &CoopHome_PageVModel::queryingChanged);
        seat->loginPart.loadSeatFile(QString());
        page->queryBegin();
        QCOMPARE(querying.count(), 0);
        QCOMPARE(page->queryKey(), seat->chartKey);
        QVERIFY(seat->loginPart.showSeat());
        QCOMPARE(seat->loginPart.seatCount(), 20);
    }

    void failedDownloadWarnsOnce()
    {
        // A chart the seat does not hold: the download (which fails here) runs once.
        const QString missing = QString(96, QLatin1Char('a'));
        seat->dns.dnsAt(0)->setSeatFileName(missing);
        QSignalSpy notices(notice.get(), &Notice_Floating::notify);
        page->queryBegin();
        QVERIFY(page->querying());
        QVERIFY(page->isDownloading());
        page->queryBegin();
        QTRY_VERIFY(!page->querying());
        QVERIFY(!page->isDownloading());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(1).toString(), QStringLiteral("获取团队信息失败"));
        QCOMPARE(page->queryKey(), QString());
        // A name that is not a chart key never becomes a file name.
        seat->dns.dnsAt(0)->setSeatFileName(QStringLiteral("../../x"));
        page->queryBegin();
        QVERIFY(!page->querying());
    }

    void rememberedValuesLoadOncePerRun()
    {
        QSettings settings(seat->env.settingsFile(), QSettings::IniFormat);
        settings.setValue("Login/Row", "4");
        settings.sync();
        seat->loginPart.setRow(1);
        page->componentLoad();
        QCOMPARE(seat->loginPart.row(), 4);
        page->componentUnload();
        seat->loginPart.setRow(2);
        makePage();
        page->componentLoad();
        QCOMPARE(seat->loginPart.row(), 2);
        page->loginInfoInit();
        QCOMPARE(seat->loginPart.row(), 4);
    }

    void newAnnouncementOpensItself()
    {
        const QString key = seat->env.storeFile("Announcement", R"({"title":"Exam","content":"Friday 9:00"})");
        seat->loginPart.setAnnouncementKey(key);
        QVERIFY(seat->loginPart.announcementLatest());
        page->componentLoad();
        QVERIFY(page->announcementDisplayed());
        QCOMPARE(page->announcementTitle(), QStringLiteral("Exam"));
        QCOMPARE(page->announcementContent(), QStringLiteral("Friday 9:00"));
    }

    // The teacher publishes while the page is shown: it opens once the file is read; the same
    // announcement again, once read, does not.
    void announcementArrivingWhileShownOpens()
    {
        page->componentLoad();
        page->setAnnouncementDisplayed(false);
        const QString key = seat->env.storeFile("Announcement", R"({"title":"Trip","content":"Bring water"})");
        seat->loginPart.setAnnouncementKey(key);
        page->onAnnouncementReady();
        QVERIFY(page->announcementDisplayed());
        QCOMPARE(page->announcementTitle(), QStringLiteral("Trip"));
        page->setAnnouncementDisplayed(false);
        seat->loginPart.makeAnnouncementRead();
        page->onAnnouncementReady();
        QVERIFY(!page->announcementDisplayed());
    }

    void requestsGoThroughTheApplyModule()
    {
        seat->logIn();
        page->handsup();
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::HandsUp).size(), 1);
        QCOMPARE(seat->apply.handsUpNumber(), 1);
        page->nameApply();
        QVERIFY(seat->apply.applyNameEdit());
        page->nameCancel();
        QVERIFY(!seat->apply.applyNameEdit());
        QVERIFY(seat->central.framesOfCode(WireConst::NameEditRequest).isEmpty());
    }
};

QTEST_MAIN(tst_CoopHome_PageVModel)
#include "tst_CoopHome_PageVModel.moc"
