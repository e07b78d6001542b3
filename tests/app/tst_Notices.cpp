// The failures a user would otherwise meet in silence, one row each: what happens, and the notice
// that says so (its window, title and text).
//   discovery port taken          the launcher's notice (the socket that hears the teachers could
//                                  not take its port)
//   snip to an activity, no class  the console's notice (screenshot or annotation to 抢答/投票/判断/下发)
//   no network adapter             the seat map's notice (none found, still listing, none chosen)
//   a received file saved          the console's notice with the folder it went to, or the failure
#include "../classroom/central/CentralSessionFixture.h"
#include "../classroom/seat/ReceiveFixture.h"
#include "RecordingPictureActivities.h"

#include "app/DiscoveryPortNotice.h"
#include "board/tools/ScreenToolPictures.h"
#include "classroom/central/roster/SeatHost_PageVModel.h"
#include "core/Notice_Floating.h"
#include "net/udp/TransUdper.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

struct Told
{
    QString title;
    QString text;
    int type = -1;
};

Told lastOf(const QSignalSpy &spy)
{
    if (spy.isEmpty())
        return {};
    const QList<QVariant> args = spy.last();
    return {args.at(0).toString(), args.at(1).toString(), args.at(2).toInt()};
}

} // namespace

class tst_Notices : public QObject
{
    Q_OBJECT

    // The discovery socket on a port another program holds without sharing it.
    Told portTaken(bool taken)
    {
        QUdpSocket holder;
        if (!holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress))
            return {};
        const quint16 port = holder.localPort();
        if (!taken)
            holder.close();
        Notice_Floating notice;
        QSignalSpy told(&notice, &Notice_Floating::notify);
        TransUdper udper(true);
        udper.setWatchAdapters(false);
        DiscoveryPortNotice watch(&udper, &notice);
        udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), port, 0, false);
        if (!QTest::qWaitFor([&] { return udper.netError() || udper.boundPort() != 0; }, 5000))
            return {};
        // The notice goes out from the event loop; a free port gives none.
        QTest::qWait(50);
        udper.stop();
        return lastOf(told);
    }

    Told snipWithoutClass(ScreenToolPictures::Handover kind)
    {
        Notice_Floating notice;
        QSignalSpy told(&notice, &Notice_Floating::notify);
        RecordingPictureActivities activities;
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const auto outcome = ScreenToolPictures::handOver(kind, picture, 10, QStringLiteral("/tmp/x.png"),
                                                          QStringLiteral("ScreenShot_"), QStringLiteral(".png"),
                                                          &activities, &notice);
        if (outcome != ScreenToolPictures::Outcome::NoSession || !activities.calls.isEmpty())
            return {};
        return lastOf(told);
    }

    // The seat map's load of a team while the session has no card: none found, still listing.
    Told loadTeamWithoutCard(bool listing)
    {
        CentralSession s;
        SeatHost_PageVModel page;
        page.setParts(CentralParts{&s.service, &s.roster, &s.netHost, &s.menuArg});
        QSignalSpy told(&page, &SeatHost_PageVModel::notify);
        if (listing) {
            // An adapter folder that does not exist keeps nothing to list; the scan still runs.
            s.netHost.setSysfsRoot(QStringLiteral("/nonexistent"));
            s.netHost.beginNetCardQuery();
        }
        if (page.loadTeam(1) || told.isEmpty())
            return {};
        s.netHost.endNetCardQuery();
        const QList<QVariant> args = told.last();
        return {QStringLiteral("集控"), args.at(0).toString(), args.at(1).toInt()};
    }

    // A finished file saved from the received-files page: fresh, into a folder that cannot be
    // written, or under a name that exists.
    Told receivedFileSaved(const QString &how)
    {
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{QStringLiteral("课件.pdf"), QByteArray(3000, 'a')}});
        Notice_Floating notice;
        list->setNotice(&notice);
        QSignalSpy told(&notice, &Notice_Floating::notify);
        FileReceive_VModel *row = list->allRows().value(0);
        if (!row)
            return {};
        if (how == QLatin1String("fresh")) {
            list->saveOrOpen(row->id());
        } else if (how == QLatin1String("save as existing")) {
            const QString taken = f.root.filePath(QStringLiteral("taken.pdf"));
            QFile file(taken);
            file.open(QIODevice::WriteOnly);
            file.close();
            list->saveAs(row->id(), QStringLiteral("file://") + taken);
        }
        return lastOf(told);
    }

private slots:
    void noticeSaysWhatFailed_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("discovery port taken") << "port taken" << int(Notice_Floating::Error) << "端口被占用"
                                              << "被其他程序占用";
        QTest::newRow("discovery port free: no notice") << "port free" << -1 << "" << "";
        QTest::newRow("snip to responder without a class") << "snip responder" << int(Notice_Floating::Warning)
                                                           << "未上课" << "发起抢答需要先上课";
        QTest::newRow("snip to vote without a class") << "snip vote" << int(Notice_Floating::Warning) << "未上课"
                                                      << "发起投票需要先上课";
        QTest::newRow("snip to true/false without a class") << "snip truefalse" << int(Notice_Floating::Warning)
                                                            << "未上课" << "发起判断需要先上课";
        QTest::newRow("snip to distribution without a class") << "snip distribute" << int(Notice_Floating::Warning)
                                                              << "未上课" << "下发文件需要先上课";
        QTest::newRow("no network adapter found") << "no adapter" << int(Notice_Floating::Warning) << "集控"
                                                  << "未找到网卡";
        QTest::newRow("adapters still being listed") << "adapters listing" << int(Notice_Floating::Warning) << "集控"
                                                     << "正在查找网卡";
        QTest::newRow("received file saved: where it went") << "saved" << int(Notice_Floating::Success) << "已保存"
                                                            << "文件已保存到 ";
        QTest::newRow("received file not saved over an existing one") << "save as existing"
                                                                      << int(Notice_Floating::Error) << "保存失败"
                                                                      << "taken.pdf";
    }
    void noticeSaysWhatFailed()
    {
        QFETCH(QString, situation);
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(QString, text);
        using H = ScreenToolPictures::Handover;
        Told told;
        if (situation == QLatin1String("port taken") || situation == QLatin1String("port free"))
            told = portTaken(situation == QLatin1String("port taken"));
        else if (situation == QLatin1String("snip responder"))
            told = snipWithoutClass(H::Responder);
        else if (situation == QLatin1String("snip vote"))
            told = snipWithoutClass(H::Vote);
        else if (situation == QLatin1String("snip truefalse"))
            told = snipWithoutClass(H::TrueOrFalse);
        else if (situation == QLatin1String("snip distribute"))
            told = snipWithoutClass(H::Distribute);
        else if (situation == QLatin1String("no adapter") || situation == QLatin1String("adapters listing"))
            told = loadTeamWithoutCard(situation == QLatin1String("adapters listing"));
        else if (situation == QLatin1String("saved"))
            told = receivedFileSaved(QStringLiteral("fresh"));
        else if (situation == QLatin1String("save as existing"))
            told = receivedFileSaved(situation);
        QCOMPARE(told.type, type);
        QCOMPARE(told.title, title);
        QVERIFY2(told.text.contains(text), qPrintable(told.text));
    }

    // A saved file's notice names the folder inside the user's receive folder.
    void savedNoticeNamesTheFolder()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{QStringLiteral("notes.txt"), QByteArray(100, 'n')}});
        Notice_Floating notice;
        list->setNotice(&notice);
        QSignalSpy told(&notice, &Notice_Floating::notify);
        list->saveOrOpen(list->allRows().value(0)->id());
        QCOMPARE(told.count(), 1);
        QVERIFY(told.last().at(1).toString().contains(QDir::toNativeSeparators(f.contentDir + QStringLiteral("/notes.txt"))));
    }
};

QTEST_MAIN(tst_Notices)
#include "tst_Notices.moc"
