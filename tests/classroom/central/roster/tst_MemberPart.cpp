#include "CentralTestEnv.h"

#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The roster's settings and the teacher's answers to one seat.
using Stored = QMap<QString, QString>;

class tst_MemberPart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CentralTestEnv> env;
    std::unique_ptr<SeatHostWorker> seatHost;

    void store(const QMap<QString, QString> &values)
    {
        QSettings settings(env->settingsFile(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(QStringLiteral("Central/") + it.key(), it.value());
    }

    QString stored(const QString &key)
    {
        QSettings settings(env->settingsFile(), QSettings::IniFormat);
        return settings.value(QStringLiteral("Central/") + key).toString();
    }

    std::unique_ptr<MemberPart> roster()
    {
        auto r = std::make_unique<MemberPart>(seatHost.get());
        r->setLog(&env->log);
        return r;
    }

    static QList<quint32> directCodes(CentralSeat_VModel *tile, QList<quint32> *numbers = nullptr)
    {
        QList<quint32> codes;
        while (BasicCommand *c = tile->direct().take()) {
            codes << c->head.type;
            if (numbers)
                *numbers << c->head.number;
            delete c;
        }
        return codes;
    }

private slots:
    void init()
    {
        env = std::make_unique<CentralTestEnv>();
        env->log.beginSession(0, 0, 0);
        seatHost = std::make_unique<SeatHostWorker>((1u << 16) | 6u, 2u << 16);
    }
    void cleanup()
    {
        seatHost.reset();
        env.reset();
    }

    void loadSettings_data()
    {
        QTest::addColumn<Stored>("file");
        QTest::addColumn<QString>("expected"); // showScreen showPassword blackScreen allowExit allowUpload tile
        QTest::newRow("no group") << Stored() << "110100";
        QTest::newRow("all switched") << Stored{{"ShowScreen", "0"}, {"ShowPassword", "0"},
                                                                {"BlackScreen", "1"}, {"AllowExit", "0"},
                                                                {"AllowUpload", "1"}, {"Tile", "1"}}
                                      << "001011";
        QTest::newRow("2 is not on") << Stored{{"BlackScreen", "2"}, {"ShowScreen", "2"}} << "010100";
        QTest::newRow("empty keeps the default") << Stored{{"ShowScreen", ""}, {"Tile", ""}} << "110100";
    }

    // The settings load once, at the first read, without change signals.
    void loadSettings()
    {
        QFETCH(Stored, file);
        QFETCH(QString, expected);
        store(file);
        auto r = roster();
        QSignalSpy tile(r.get(), &MemberPart::tileChanged);
        const QString actual = QStringLiteral("%1%2%3%4%5%6")
                                   .arg(r->showScreen()).arg(r->showPassword()).arg(r->blackScreen())
                                   .arg(r->allowExit()).arg(r->allowUpload()).arg(r->tile());
        QCOMPARE(actual, expected);
        QCOMPARE(r->password(), QString());
        QCOMPARE(r->userName(), QString());
        QCOMPARE(tile.count(), 0);
    }

    // A change made before anything was read loads the stored settings first, so neither the
    // change nor the other stored values are lost; the password is stored encrypted.
    void changeBeforeFirstLoadKeepsStoredValues()
    {
        store({{"AllowExit", "0"}, {"UserName", "Teacher Li"}});
        {
            auto r = roster();
            r->configTile(true);
            r->configPassword(QStringLiteral("s3cret"));
            QVERIFY(!r->allowExit());
            QCOMPARE(r->userName(), QStringLiteral("Teacher Li"));
        }
        QCOMPARE(stored(QStringLiteral("Tile")), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("AllowExit")), QStringLiteral("0"));
        QVERIFY(!stored(QStringLiteral("Password")).isEmpty());
        QVERIFY(!stored(QStringLiteral("Password")).contains(QStringLiteral("s3cret")));
        auto again = roster();
        QCOMPARE(again->password(), QStringLiteral("s3cret"));
        QVERIFY(again->tile());
    }

    // Without a running session a switch changes and persists but nothing goes to the seats; the
    // same value again writes and emits nothing.
    void switchWithoutSessionSendsNothing()
    {
        auto r = roster();
        r->setSeats({CentralTestEnv::tile(1, 1)});
        CentralSeat_VModel *t = r->seatAt(1, 1);
        t->state().open();
        while (t->state().take()) {
        }
        QSignalSpy black(r.get(), &MemberPart::blackScreenChanged);
        r->configBlackScreen(true);
        r->configBlackScreen(true);
        QCOMPARE(black.count(), 1);
        QCOMPARE(stored(QStringLiteral("BlackScreen")), QStringLiteral("1"));
        QVERIFY(t->state().take() == nullptr);
        t->state().close();
    }

    // Ignoring a name request whose newest item the seat already withdrew sends 35 with number 0
    // and leaves the item; an open one is closed with status 2 and its number is sent. Logging
    // out a seat without a link sends nothing.
    void ignoreNameEditAndLogout()
    {
        auto r = roster();
        r->setSeats({CentralTestEnv::tile(1, 1)});
        CentralSeat_VModel *t = r->seatAt(1, 1);
        t->direct().open(1);
        auto *withdrawn = new InfoNameEdit_VModel;
        withdrawn->setCmdNumber(7);
        withdrawn->setCancelTime(5);
        withdrawn->setStatus(1);
        t->pushNameEdit(withdrawn);
        r->ignoreNameEdit(t); // nameEdit is false: nothing
        t->setNameEdit(true);
        r->ignoreNameEdit(t);
        QCOMPARE(withdrawn->status(), 1);
        QCOMPARE(withdrawn->cancelTime(), 5);

        auto *open = new InfoNameEdit_VModel;
        open->setCmdNumber(8);
        t->pushNameEdit(open);
        t->setNameEdit(true);
        r->ignoreNameEdit(t);
        QCOMPARE(open->status(), 2);
        QVERIFY(open->cancelTime() != 0);
        QList<quint32> numbers;
        QCOMPARE(directCodes(t, &numbers), (QList<quint32>{WireConst::NameEditCancel, WireConst::NameEditCancel}));
        QCOMPARE(numbers, (QList<quint32>{0, 8}));

        QSignalSpy disconnect(seatHost.get(), &SeatHostWorker::toDisconnect);
        QCOMPARE(r->logout(t), 0);
        QCOMPARE(directCodes(t), QList<quint32>());
        QCOMPARE(disconnect.count(), 0);
        t->direct().close();
    }
};

QTEST_GUILESS_MAIN(tst_MemberPart)
#include "tst_MemberPart.moc"
