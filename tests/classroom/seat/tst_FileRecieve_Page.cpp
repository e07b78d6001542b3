// The received-files page under the offscreen platform, bound to a real list over a test database:
// it loads without a QML warning, shows the rows of a running round and of earlier rounds, and
// is written out as a screenshot under <build>/screenshots.
#include "app/AppQmlTypes.h"
#include "QuickItems.h"
#include "ReceiveFixture.h"

#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include "KestranelTestPaths.h"

namespace {

QByteArray filled(char c, int size) { return QByteArray(size, c); }

} // namespace

class tst_FileRecieve_Page : public QObject
{
    Q_OBJECT
private slots:
    void pageShowsTheList()
    {
        ReceiveFixture f;
        auto list = f.makeList();
        f.deliver(*list, {{"作业一.docx", filled('a', 250000)}, {"notes.txt", filled('b', 4000)}});
        list->saveOrOpen(list->allRows().at(1)->id()); // 作业一.docx
        f.deliver(*list, {{"作业一.docx", filled('c', 250000)}, {"../../x.sh", filled('d', 900)}});
        list->saveOrOpen(list->allRows().at(1)->id()); // the second 作业一.docx
        // A round that is still running, one file half there.
        f.deliver(*list, {{"<b>slides</b>.pptx", filled('e', 1280 * 40), 1280 * 17}}, false);
        QCOMPARE(list->fileCount(), 5);

        ThemeSingletons::registerTypes();
        registerQmlSingleton("FileReceiveModule", list.get());
        registerAppQmlTypes();
        QStringList warnings;
        QQuickView view;
        keepWarnings(view, &warnings);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1100, 640);
        view.setSource(QUrl(QStringLiteral("qrc:///Coop/Page/FileRecieve_Page.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *root = view.rootObject();
        QTRY_VERIFY(showsText(root, QStringLiteral("接收中")));
        for (const QString &text : {QStringLiteral("接收状态:接收中"), QStringLiteral("5 项"), QStringLiteral("notes.txt"),
                                    QStringLiteral("../../x.sh"), QStringLiteral("<b>slides</b>.pptx"),
                                    QStringLiteral("_Copy1_"), QStringLiteral("42%"),
                                    QStringLiteral("md5:") + list->allRows().at(1)->md5Hex()})
            QVERIFY2(showsText(root, text), qPrintable(text));
        auto *listView = root->findChild<QQuickItem *>(QStringLiteral("receiveList"));
        QVERIFY(listView);
        QCOMPARE(listView->property("count").toInt(), 5);

        // The filter field narrows the list; the running round stays.
        list->filtering(QStringLiteral("notes"));
        QTRY_COMPARE(listView->property("count").toInt(), 2);
        list->filtering(QString());
        QTRY_COMPARE(listView->property("count").toInt(), 5);

        // A picture of the page where the platform can grab one (under an X server; the offscreen
        // platform gives none).
        QTest::qWait(200);
        const QImage shot = view.grabWindow();
        if (!shot.isNull()) {
            const QString outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
            QVERIFY(QDir().mkpath(outDir));
            QVERIFY(shot.save(outDir + QStringLiteral("/file-receive.png")));
        }

        // The round ends: the page says it is idle (not "not received" above the received files).
        f.stage = 0;
        list->onStaged();
        list->End();
        QTRY_VERIFY(showsText(root, QStringLiteral("接收状态:空闲")));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_FileRecieve_Page)
#include "tst_FileRecieve_Page.moc"
