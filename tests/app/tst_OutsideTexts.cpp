// Every text that came from another PC or from a file is drawn as its characters on both ends,
// never as markup (Qt's rich text would also fetch what an <img> names): one row per view that
// shows such a text, each handed a name in markup through the view's own model, on a real X server.
//   teacher's PC   a seat's name request and name (改名申请), the seat's name over its raised hands
//                  (举手记录), on its tile, in the class editor and in the cinema's seat list
//   a seat         its own name in the sign-in, a vote's question and options, a responder's and a
//                  true/false question, the teacher's name, the announcement
#include "../classroom/central/CentralSessionFixture.h"
#include "../classroom/seat/SeatRig.h"
#include "../core/ShellFixture.h"
#include "QuickItems.h"

#include "app/AppQmlTypes.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/TeamEdit_SubPageVModel.h"
#include "classroom/seat/CoopHome_PageVModel.h"
#include "share/central/VideoLiveModule.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

using W = WireConst::CommandCode;

class tst_OutsideTexts : public QObject
{
    Q_OBJECT

    // A page of the program or a dialog around one, to be loaded into a shown window (a popup finds
    // no window before its page lies in one), and what to hand the loaded page.
    struct Page
    {
        QString url;
        std::function<void(QQuickItem *)> loaded;
    };
    // What a seat or a file might name anything: a bold "Zed" and an italic "2" as markup.
    const QString m_markup = QStringLiteral("<b>Zed</b><i>2</i>");
    QTemporaryDir m_dir;
    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<CentralSession> m_central;
    QList<CentralSeat_VModel *> m_tiles;
    std::unique_ptr<VideoLiveModule> m_live;
    std::unique_ptr<Seat> m_seat;
    // Each row's view, shown with its text, and what puts the session back afterwards.
    std::map<QString, std::function<Page()>> m_views;
    std::function<void()> m_undo;

    Page dialog(const QString &name, const QByteArray &folder, const QByteArray &type)
    {
        QFile file(m_dir.filePath(name + QStringLiteral(".qml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("import QtQuick 2.15\nimport \"qrc:///" + folder + "\"\nItem { " + type
                       + " { Component.onCompleted: open() } }\n");
        return {QUrl::fromLocalFile(file.fileName()).toString(), nullptr};
    }
    static Page page(const char *url) { return {QString::fromLatin1(url), nullptr}; }
    void finishOnSeat(quint32 number, int kind)
    {
        m_undo = [this, number, kind] {
            m_seat->send<BasicIntCommand>(W::VorelindFinish, number, [kind](BasicIntCommand &c) { c.value = kind; });
            m_seat->settle();
        };
    }
    // A round of the kind open on the seat, its question in markup.
    Page questionOnSeat(quint32 open, quint32 question, quint32 number, int kind)
    {
        m_seat->send<AnswerGeneralCommand>(open, number, [](AnswerGeneralCommand &c) { c.round = 1; });
        m_seat->send<BasicStringCommand>(question, number, [this](BasicStringCommand &c) { c.text.setText(m_markup); });
        m_seat->settle();
        finishOnSeat(number, kind);
        return page("qrc:///Coop/Page/CoopTop_Page.qml");
    }

    void teacherViews()
    {
        CentralSeat_VModel *tile = m_tiles.first();
        m_views["name request"] = [this, tile] {
            auto *request = new InfoNameEdit_VModel;
            request->setCmdNumber(5);
            request->setNameContent(m_markup);
            tile->pushNameEdit(request);
            tile->setNameEdit(true);
            m_shell->menuArg->setEditSeatId(tile->id());
            return dialog(QStringLiteral("nameEdit"), "CentralControl/SubPage", "DialogNameEdit_SubPage");
        };
        m_views["raised hands"] = [this, tile] {
            auto *hand = new InfoHandsUp_VModel;
            hand->setCmdNumber(6);
            tile->pushHandsUp(hand);
            m_shell->menuArg->setEditSeatId(tile->id());
            return dialog(QStringLiteral("handsUp"), "CentralControl/SubPage", "DialogHandsup_SubPage");
        };
        m_views["seat tile"] = [tile] {
            return Page{QStringLiteral("qrc:///CentralControl/Section/SeatTile.qml"), [tile](QQuickItem *shown) {
                            shown->setProperty("seat", QVariant::fromValue<QObject *>(tile));
                        }};
        };
        m_views["class editor"] = [this] {
            m_shell->menuArg->setEditTeamId(0);
            Page editor = dialog(QStringLiteral("teamEdit"), "CentralControl/SubPage", "TeamEdit_SubPage");
            editor.loaded = [this](QQuickItem *shown) {
                auto *model = shown->findChild<TeamEdit_SubPageVModel *>();
                auto *seats = model ? qobject_cast<QAbstractItemModel *>(model->seats().value<QObject *>()) : nullptr;
                // The name as a renamed seat left it, through the cell's name role.
                if (seats)
                    seats->setData(seats->index(0, 0), m_markup, 4);
            };
            return editor;
        };
        m_views["cinema's seat list"] = [this] {
            m_undo = [this] { m_live->end(); };
            return Page{QStringLiteral("qrc:///Video/Page/Video_Page.qml"),
                        [](QQuickItem *shown) { QMetaObject::invokeMethod(shown, "cinema"); }};
        };
    }

    void seatViews()
    {
        m_views["sign-in"] = [this] {
            // The teacher names this seat (the home page reloads the chart, names and all).
            m_seat->send<CoopNameCommand>(W::CoopName, 0, [this](CoopNameCommand &c) {
                c.position = SeatPosition(2, 3);
                c.name.setText(m_markup);
            });
            m_seat->send<SignInCommand>(W::SignInStart, 8, [](SignInCommand &c) { c.round = 1; });
            m_seat->settle();
            m_undo = [this] {
                m_seat->send<BasicCommand>(W::SignInStop, 8);
                m_seat->settle();
            };
            return page("qrc:///Coop/Page/CoopTop_Page.qml");
        };
        m_views["vote"] = [this] {
            m_seat->send<AnswerGeneralCommand>(W::VoteOpen, 11, [](AnswerGeneralCommand &c) { c.round = 1; });
            m_seat->send<VoteContentCommand>(W::VoteContent, 11, [this](VoteContentCommand &c) {
                c.topic.setText(m_markup);
                c.minCount = 1;
                c.maxCount = 1;
                for (int i = 0; i < 2; ++i) {
                    c.options.emplace_back();
                    c.options.back().setText(m_markup);
                }
            });
            m_seat->settle();
            finishOnSeat(11, WireConst::KindVote);
            return page("qrc:///Coop/Page/CoopTop_Page.qml");
        };
        m_views["responder question"] = [this] {
            return questionOnSeat(W::ResponderOpen, W::ResponderQuestion, 12, WireConst::KindResponder);
        };
        m_views["true/false question"] = [this] {
            return questionOnSeat(W::TrueOrFalseOpen, W::TrueOrFalseQuestion, 13, WireConst::KindTrueOrFalse);
        };
        m_views["teacher's name"] = [this] {
            m_seat->send<CoopNameCommand>(W::CoopName, 0, [this](CoopNameCommand &c) {
                c.position = SeatPosition(0, 0);
                c.name.setText(m_markup);
            });
            m_seat->settle();
            return page("qrc:///Coop/Page/CoopHome_Page.qml");
        };
        m_views["announcement"] = [this] {
            const QString key = m_seat->env.storeFile(
                QStringLiteral("Announcement"),
                QStringLiteral(R"({"title":"%1","content":"%1"})").arg(m_markup).toUtf8());
            m_seat->send<BasicStringCommand>(W::AnnouncementKey, 0, [&](BasicStringCommand &c) { c.text.setText(key); });
            [&] { QTRY_VERIFY(m_seat->loginPart.announcementLatest()); }();
            m_undo = [this] { m_seat->loginPart.makeAnnouncementRead(); };
            // The page reads the announcement where the seat's session keeps its downloads.
            return Page{QStringLiteral("qrc:///Coop/Page/CoopHome_Page.qml"), [this](QQuickItem *shown) {
                            if (auto *home = shown->findChild<CoopHome_PageVModel *>()) {
                                home->setFtpClientDir(m_seat->env.ftpClient);
                                home->onAnnouncementReady();
                            }
                        }};
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_shell = std::make_unique<ShellFixture>();
        registerAppQmlTypes();

        // The teacher's PC: a class of two seats whose link server listens on the loopback.
        m_central = std::make_unique<CentralSession>();
        m_tiles = m_central->seat({{1, 1}, {1, 2}});
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tiles.at(i)->setId(i + 1);
        m_tiles.first()->setName(m_markup);
        QVERIFY(m_central->seatHost.start(QStringLiteral("127.0.0.1"), 10, 10, &m_central->env.log, &m_central->netHost));
        m_live = std::make_unique<VideoLiveModule>(&m_central->seatHost, &m_central->roster);
        m_live->setMulticastIp(QStringLiteral("127.0.0.1"));
        SeatDispatchService::qmlTypeId = registerQmlSingleton("SeatDispatchService", &m_central->service);
        MemberPart::qmlTypeId = registerQmlSingleton("MemberPart", &m_central->roster);
        NetHostPart::qmlTypeId = registerQmlSingleton("NetHostPart", &m_central->netHost);
        registerQmlSingleton("VideoLiveModule", m_live.get());

        // A seat logged in to a central the test speaks for, in its own seat 2,3.
        m_seat = std::make_unique<Seat>();
        m_seat->registerQmlSingletons();
        m_seat->logIn();
        m_seat->send<BasicInt64Command>(W::LoginConfirm, 0, [](BasicInt64Command &c) { c.value = 1700000100000; });
        QTRY_VERIFY(m_seat->loginPart.loginConfirmed());

        // The window every row's page is loaded into once it is shown.
        QFile host(m_dir.filePath(QStringLiteral("host.qml")));
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.write("import QtQuick 2.15\n"
                   "Item {\n"
                   "    property alias source: loader.source\n"
                   "    readonly property alias item: loader.item\n"
                   "    Loader { id: loader; anchors.fill: parent }\n"
                   "}\n");
        host.close();
        teacherViews();
        seatViews();
    }
    void cleanupTestCase()
    {
        m_seat.reset();
        m_live.reset();
        m_central->seatHost.stop();
        m_central->roster.clearSeats();
        m_central.reset();
        m_shell.reset();
    }
    void cleanup()
    {
        if (m_undo)
            m_undo();
        m_undo = nullptr;
    }

    void markupIsDrawnAsItsCharacters_data()
    {
        QTest::addColumn<QString>("view");
        for (const auto &entry : m_views)
            QTest::newRow(qPrintable(entry.first)) << entry.first;
    }

    // The view shows the name, and every text item that holds it draws it as the characters it
    // holds, tags included.
    void markupIsDrawnAsItsCharacters()
    {
        QFETCH(QString, view);
        const Page page = m_views.at(view)();
        auto shown = showPage(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("host.qml"))).toString(), QSize(1280, 720),
                              nullptr, Qt::white);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        shown->rootObject()->setProperty("source", page.url);
        auto *loaded = shown->rootObject()->property("item").value<QQuickItem *>();
        QVERIFY(loaded);
        if (page.loaded)
            page.loaded(loaded);
        QList<QQuickItem *> texts;
        QTRY_VERIFY(!(texts = textItemsShowing(shown->contentItem(), m_markup)).isEmpty());
        for (QQuickItem *text : qAsConst(texts)) {
            QVERIFY2(drawsItsCharacters(text), qPrintable(QStringLiteral("'%1' (%2) is drawn as markup")
                                                              .arg(text->property("text").toString(),
                                                                   QString::fromLatin1(text->metaObject()->className()))));
        }
    }
};

QTEST_MAIN(tst_OutsideTexts)
#include "tst_OutsideTexts.moc"
