#include "CentralSessionFixture.h"

#include "classroom/central/session/LinkLog_PageItem.h"
#include "classroom/central/session/LinkLog_SubPageVModel.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/WireConst.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The link log fed through the session service's tick, as the seats' links report logins and
// closed links.
class tst_LinkLog_SubPageVModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<CentralSession> s;

    void event(CentralSeat_VModel *tile, bool online, qint64 time)
    {
        BasicCommand *c = nullptr;
        if (online) {
            auto *l = new LoginCmdEvent;
            l->head.type = WireConst::Login;
            l->peerAddress = QStringLiteral("10.0.0.9");
            c = l;
        } else {
            c = new BasicCommand;
            c->head.type = WireConst::LoggedOut;
        }
        c->time = time;
        QVERIFY(tile->context().inbound().push(c));
        s->service.dispatch();
    }
    static QStringList lines(const LinkLog_SubPageVModel &vm)
    {
        QStringList out;
        for (const LinkLog_PageItem *r : vm.rows())
            out << QStringLiteral("%1 %2,%3 %4 %5-%6 x%7")
                       .arg(r->seatName())
                       .arg(r->row())
                       .arg(r->column())
                       .arg(r->online() ? "on" : "off")
                       .arg(r->beginTime())
                       .arg(r->endTime())
                       .arg(r->count());
        return out;
    }
    std::unique_ptr<LinkLog_SubPageVModel> page()
    {
        auto vm = std::make_unique<LinkLog_SubPageVModel>();
        vm->setServices(&s->service, &s->roster);
        vm->setClocker(&s->env.log);
        vm->componentLoad();
        return vm;
    }

private slots:
    void init() { s = std::make_unique<CentralSession>(); }
    void cleanup() { s.reset(); }

    // Events less than 30 s apart extend the seat's row and bring it to the top; a gap of 30 s or
    // more starts a new row and leaves the old one below.
    void eventsMergeWithinThirtySeconds()
    {
        auto tiles = s->seat({{1, 1}, {1, 2}});
        auto vm = page();
        vm->sessionStarted(777);
        auto *model = vm->linkLogs().value<QAbstractItemModel *>();
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        event(tiles[0], true, 1000);
        event(tiles[1], true, 2000);
        QCOMPARE(vm->logIdentity(), QStringLiteral("777"));
        event(tiles[0], false, 30999); // 29 999 ms after its last event
        QCOMPARE(moved.count(), 1);
        QCOMPARE(lines(*vm), (QStringList{"S1-1 1,1 off 1000-30999 x2", "S1-2 1,2 on 2000-2000 x1"}));
        event(tiles[0], true, 60999); // exactly 30 s
        QCOMPARE(lines(*vm), (QStringList{"S1-1 1,1 on 60999-60999 x1", "S1-1 1,1 off 1000-30999 x2",
                                          "S1-2 1,2 on 2000-2000 x1"}));
        event(tiles[0], false, 60000); // earlier than the row's end: still merged
        QCOMPARE(vm->rows().first()->count(), 2);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->data(model->index(0, 0), int(LinkLog_PageItem::LinkLogType::seatName)).toString(),
                 QStringLiteral("S1-1"));
    }

    // The first event of a new session empties the previous session's rows; clear() acts only
    // while no session runs.
    void newSessionAndClear()
    {
        auto tiles = s->seat({{2, 3}});
        auto vm = page();
        vm->sessionStarted(1);
        event(tiles[0], true, 10);
        vm->sessionStarted(2);
        QCOMPARE(vm->rows().size(), 1);
        QCOMPARE(vm->logIdentity(), QStringLiteral("1"));
        event(tiles[0], false, 20);
        QCOMPARE(lines(*vm), QStringList{"S2-3 2,3 off 20-20 x1"});
        QCOMPARE(vm->logIdentity(), QStringLiteral("2"));
        QSignalSpy current(vm.get(), &LinkLog_SubPageVModel::currentIdentityChanged);
        vm->clear();
        QVERIFY(vm->rows().isEmpty());
        QVERIFY(vm->logIdentity().isEmpty() && vm->currentIdentity().isEmpty());
        QCOMPARE(current.count(), 1);
        vm->clear();
        QCOMPARE(current.count(), 1);
    }

    // Unloaded or deleted, the page is not told anything more, and nothing reaches it.
    void unloadedOrDeletedPageHearsNothing()
    {
        auto tiles = s->seat({{1, 1}});
        auto vm = page();
        QCOMPARE(s->service.linkLogPage(), static_cast<ILinkLogPage *>(vm.get()));
        vm->componentUnload();
        QCOMPARE(s->service.linkLogPage(), nullptr);
        event(tiles[0], true, 5);
        QVERIFY(vm->rows().isEmpty());

        vm->componentLoad();
        vm.reset();
        QCOMPARE(s->service.linkLogPage(), nullptr);
        event(tiles[0], false, 6); // would reach freed memory if the page were still held

        // Another page registered meanwhile is not unregistered by the old one going.
        auto first = page();
        auto second = page();
        first.reset();
        QCOMPARE(s->service.linkLogPage(), static_cast<ILinkLogPage *>(second.get()));
    }
};

QTEST_GUILESS_MAIN(tst_LinkLog_SubPageVModel)
#include "tst_LinkLog_SubPageVModel.moc"
