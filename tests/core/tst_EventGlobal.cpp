#include "core/EventGlobal.h"

#include <QtTest>

#include <vector>

class tst_EventGlobal : public QObject
{
    Q_OBJECT
private slots:
    void raisingEmptyRegistriesDoesNothing();
    void secondAddKeepsFirstCallback();
    void callbackRemovingItselfDoesNotDisturbTheRaise();
    void callbackAddedDuringRaiseRunsFromNextRaise();
    void teamEventsReachEverySubscriberInAddressOrder();
    void removeOfUnknownOwnerDoesNothing();
};

void tst_EventGlobal::raisingEmptyRegistriesDoesNothing()
{
    EventGlobal events;
    events.raiseCloseCallbacks();
    events.raiseTeamCreated(5);
    events.raiseTeamUpdated(5);
    QCOMPARE(events.closeCallbackCount(), 0);
}

void tst_EventGlobal::secondAddKeepsFirstCallback()
{
    EventGlobal events;
    int owner = 0;
    QStringList calls;
    events.addCloseCallback(&owner, [&] { calls << "first"; });
    events.addCloseCallback(&owner, [&] { calls << "second"; });
    events.raiseCloseCallbacks();
    QCOMPARE(calls, QStringList{"first"});
    QCOMPARE(events.closeCallbackCount(), 1);
}

void tst_EventGlobal::callbackRemovingItselfDoesNotDisturbTheRaise()
{
    EventGlobal events;
    int owners[3] = {};
    std::vector<int> calls;
    for (int i = 0; i < 3; ++i) {
        events.addCloseCallback(&owners[i], [&, i] {
            calls.push_back(i);
            // Each removes its own entry, as a floating window does when it closes; the middle one
            // also removes the last one, whose copied callback must still run in this raise.
            events.removeCloseCallback(&owners[i]);
            if (i == 1)
                events.removeCloseCallback(&owners[2]);
        });
    }
    events.raiseCloseCallbacks();
    QCOMPARE(calls, (std::vector<int>{0, 1, 2}));
    QCOMPARE(events.closeCallbackCount(), 0);
    events.raiseCloseCallbacks();
    QCOMPARE(calls.size(), size_t(3));
}

void tst_EventGlobal::callbackAddedDuringRaiseRunsFromNextRaise()
{
    EventGlobal events;
    int first = 0;
    int late = 0;
    int lateCalls = 0;
    events.addCloseCallback(&first, [&] { events.addCloseCallback(&late, [&] { ++lateCalls; }); });
    events.raiseCloseCallbacks();
    QCOMPARE(lateCalls, 0);
    events.raiseCloseCallbacks();
    QCOMPARE(lateCalls, 1);
}

void tst_EventGlobal::teamEventsReachEverySubscriberInAddressOrder()
{
    EventGlobal events;
    int pages[2] = {};
    std::vector<std::pair<int, qlonglong>> created;
    std::vector<qlonglong> updated;
    // Added in reverse so that the order of the calls can only come from the addresses.
    events.addTeamCreated(&pages[1], [&](qlonglong id) { created.emplace_back(1, id); });
    events.addTeamCreated(&pages[0], [&](qlonglong id) { created.emplace_back(0, id); });
    events.addTeamUpdated(&pages[0], [&](qlonglong id) { updated.push_back(id); });
    events.raiseTeamCreated(42);
    events.raiseTeamUpdated(7);
    QCOMPARE(created, (std::vector<std::pair<int, qlonglong>>{{0, 42}, {1, 42}}));
    QCOMPARE(updated, std::vector<qlonglong>{7});
    events.removeTeamCreated(&pages[0]);
    events.removeTeamUpdated(&pages[0]);
    QCOMPARE(events.teamCreatedCount(), 1);
    QCOMPARE(events.teamUpdatedCount(), 0);
}

void tst_EventGlobal::removeOfUnknownOwnerDoesNothing()
{
    EventGlobal events;
    int a = 0;
    int b = 0;
    events.addTeamUpdated(&a, [](qlonglong) {});
    events.removeTeamUpdated(&b);
    QCOMPARE(events.teamUpdatedCount(), 1);
}

QTEST_APPLESS_MAIN(tst_EventGlobal)
#include "tst_EventGlobal.moc"
