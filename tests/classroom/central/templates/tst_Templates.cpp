#include "SqliteCli.h"
#include "TestStore.h"

#include "classroom/central/templates/ResponderEdit_SubPageVModel.h"
#include "classroom/central/templates/TemplatePanel_PageVModel.h"
#include "classroom/central/templates/TemplateQuery_PageItem.h"
#include "classroom/central/templates/TrueOrFalseEdit_SubPageVModel.h"
#include "classroom/central/templates/VoteEdit_SubPageVModel.h"
#include "core/MenuArgPart.h"
#include "history/TemplateItem.h"
#include "history/TemplateVote.h"
#include "history/TemplateVoteOption.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// The template page and its editors against a real database (read back with sqlite3) and the
// "ActivityTemplates" folder of a temporary data root.
class tst_Templates : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    MenuArgPart m_menuArg{nullptr};

    static QString folder() { return StorageGlobal::instance().collectContent()->activityTemplatesDir(); }
    static QStringList db(const QString &sql) { return sqliteRows(TestStore::databaseFile(), sql); }

    static void addTemplate(int type, int rank, const QString &name, bool deleted = false)
    {
        QSqlDatabase base = StorageGlobal::instance().database();
        base.open();
        {
            QSqlQuery query(base);
            query.prepare(QStringLiteral("insert into TemplateItem (isDeleted, name, title, rank, imageName, type, "
                                         "createTime) values (:deleted, :name, '', :rank, '', :type, 0)"));
            query.bindValue(QStringLiteral(":deleted"), deleted);
            query.bindValue(QStringLiteral(":name"), name);
            query.bindValue(QStringLiteral(":rank"), rank);
            query.bindValue(QStringLiteral(":type"), type);
            query.exec();
        }
        base.close();
    }

    static QStringList names(const TemplatePanel_PageVModel &panel)
    {
        QStringList list;
        for (const QVariant &v : panel.items())
            list << v.value<TemplateQuery_PageItem *>()->name();
        return list;
    }

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<TestStore>(
            QList<BaseDBModel *>{new TemplateItem, new TemplateVote, new TemplateVoteOption});
    }
    void init()
    {
        m_store->empty();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        m_menuArg.setEditTemplateId(0);
    }

    void noTemplatesShowOneEmptyPage()
    {
        TemplatePanel_PageVModel panel;
        panel.componentLoad();
        QCOMPARE(panel.pageCount(), 1);
        QCOMPARE(panel.pageNumber(), 1);
        QVERIFY(panel.items().isEmpty());
        QVERIFY(!panel.allChildrenChecked() && !panel.anyChildChecked());
        // "Check all" on an empty page sets both flags while nothing is checked; again clears them.
        panel.updateAllCheck();
        QVERIFY(panel.allChildrenChecked() && panel.anyChildChecked());
        panel.updateAllCheck();
        QVERIFY(!panel.allChildrenChecked() && !panel.anyChildChecked());
    }

    void pagesOfTenByRank_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        QTest::newRow("10 make one page") << 10 << 1;
        QTest::newRow("11 make two pages") << 11 << 2;
        QTest::newRow("21 make three pages") << 21 << 3;
    }
    void pagesOfTenByRank()
    {
        QFETCH(int, count);
        QFETCH(int, pages);
        for (int rank = 1; rank <= count; ++rank)
            addTemplate(3, rank, QStringLiteral("vote %1").arg(rank));
        addTemplate(3, 100, QStringLiteral("deleted"), true);
        addTemplate(1, 100, QStringLiteral("responder"));
        TemplatePanel_PageVModel panel;
        panel.componentLoad();
        QCOMPARE(names(panel), QStringList({"responder"}));
        QSignalSpy items(&panel, &TemplatePanel_PageVModel::itemsChanged);
        panel.switchType(3);
        QCOMPARE(items.count(), 1);
        QCOMPARE(panel.templateType(), 3);
        QCOMPARE(panel.pageCount(), pages);
        QCOMPARE(panel.items().size(), qMin(count, 10));
        QCOMPARE(names(panel).first(), QStringLiteral("vote %1").arg(count)); // highest rank first
        panel.pageSkip(pages);
        QCOMPARE(panel.pageNumber(), pages);
        // The last page ends with the lowest rank.
        QCOMPARE(names(panel).last(), QStringLiteral("vote 1"));
        panel.pageNext(); // no further page
        QCOMPARE(panel.pageNumber(), pages);
        panel.pageSkip(pages + 1);
        panel.pageSkip(0);
        QCOMPARE(panel.pageNumber(), pages);
    }

    void checkingAndDeleting()
    {
        for (int rank = 1; rank <= 11; ++rank)
            addTemplate(2, rank, QStringLiteral("t%1").arg(rank));
        // The lowest-ranked template has a picture, which goes with it.
        QFile picture(QDir(folder()).filePath("TemplateImage2024_03_05_14_07_09_123.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.close();
        QSqlDatabase base = StorageGlobal::instance().database();
        base.open();
        QSqlQuery(base).exec("update TemplateItem set imageName='TemplateImage2024_03_05_14_07_09_123.png' where name='t1'");
        base.close();

        TemplatePanel_PageVModel panel;
        panel.componentLoad();
        panel.switchType(2);
        panel.pageNext();
        QCOMPARE(names(panel), QStringList({"t1"}));
        panel.changeItemCheck(0, true);
        panel.changeItemCheck(5, true); // outside the list: ignored
        QVERIFY(panel.allChildrenChecked() && panel.anyChildChecked());
        panel.deleteItems();
        QVERIFY(panel.items().isEmpty());
        QCOMPARE(panel.pageCount(), 2); // kept until the next load
        QVERIFY(!QFile::exists(picture.fileName()));
        QCOMPARE(db("select isDeleted from TemplateItem where name='t1'"), QStringList({"1"}));
        QCOMPARE(db("select count(*) from TemplateItem where isDeleted=0"), QStringList({"10"}));
        // A later load brings the page number back within the count.
        panel.pageSkip(2);
        QCOMPARE(panel.pageCount(), 1);
        QCOMPARE(panel.pageNumber(), 1);

        // Only the checked entries go; "check all" and one uncheck leave the flags partly set.
        panel.updateAllCheck();
        panel.changeItemCheck(3, false);
        QVERIFY(!panel.allChildrenChecked() && panel.anyChildChecked());
        panel.deleteItems();
        QCOMPARE(names(panel), QStringList({"t8"}));
        QVERIFY(!panel.anyChildChecked());
    }

    void newTemplatesRankAfterTheHighestOfTheirKind()
    {
        ResponderEdit_SubPageVModel editor;
        editor.setMenuArg(&m_menuArg);
        editor.componentLoad();
        editor.onOpened();
        QVERIFY(!editor.isEdit());
        QCOMPARE(editor.rank(), 1);
        addTemplate(1, 7, "deleted but counted", true);
        addTemplate(2, 50, "other kind");
        editor.onOpened();
        QCOMPARE(editor.rank(), 8);
    }

    void responderSaveAndEditReplacesThePicture()
    {
        ResponderEdit_SubPageVModel editor;
        editor.setMenuArg(&m_menuArg);
        editor.componentLoad();
        editor.onOpened();
        editor.setName(QStringLiteral("Q1"));
        editor.setTitle(QStringLiteral("Who wrote it?"));
        editor.selectImage(QString()); // unreadable: no picture
        QVERIFY(editor.imageData().isEmpty());
        editor.selectImage(QStringLiteral("file:///nonexistent.png"));
        QVERIFY(editor.imageData().isEmpty());
        // The dialog hands over the chosen file's address.
        QTemporaryDir dir;
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(dir.filePath("red.jpg"), "JPEG");
        editor.selectImage(QStringLiteral("file://") + dir.filePath("red.jpg"));
        editor.save();

        const QStringList row = db("select id, type, rank, name, title, imageName from TemplateItem");
        QCOMPARE(row.size(), 1);
        const QStringList fields = row.first().split('|');
        QCOMPARE(fields.mid(1, 4), QStringList({"1", "1", "Q1", "Who wrote it?"}));
        const QString first = fields.at(5);
        QVERIFY2(QRegularExpression("^TemplateImage\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{3}\\.png$").match(first).hasMatch(),
                 qPrintable(first));
        QVERIFY(!QImage(QDir(folder()).filePath(first)).isNull());

        // Editing re-encodes the picture under a new name and removes the old file.
        m_menuArg.setEditTemplateId(fields.at(0).toLongLong());
        editor.onOpened();
        QVERIFY(editor.isEdit());
        QCOMPARE(editor.name(), QStringLiteral("Q1"));
        QCOMPARE(QImage::fromData(QByteArray::fromBase64(editor.imageData().toLatin1())).size(), QSize(24, 16));
        editor.setRank(9);
        editor.save();
        const QString second = db("select imageName from TemplateItem").first();
        QVERIFY(second != first);
        QVERIFY(!QFile::exists(QDir(folder()).filePath(first)));
        QVERIFY(QFile::exists(QDir(folder()).filePath(second)));
        QCOMPARE(db("select rank from TemplateItem"), QStringList({"9"}));

        // Clearing the picture leaves the template without one.
        editor.onOpened();
        editor.clearImage();
        editor.save();
        QCOMPARE(db("select 'picture:' || ifnull(imageName, '') from TemplateItem"), QStringList({"picture:"}));
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());

        // A new template opened after an edit takes nothing of it, its picture name least of all.
        m_menuArg.setEditTemplateId(0);
        editor.onOpened();
        editor.setName(QStringLiteral("Q2"));
        editor.save();
        QCOMPARE(db("select count(*) from TemplateItem"), QStringList({"2"}));
        QCOMPARE(db("select 'picture:' || ifnull(imageName, '') from TemplateItem where name='Q2'"),
                 QStringList({"picture:"}));
    }

    void picturesSavedInOneMillisecondKeepTheirNames()
    {
        const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        const QString first = TemplateEdit_SubPageVModel::freshImageName(folder(), stamp);
        QCOMPARE(first, QStringLiteral("TemplateImage2024_03_05_14_07_09_123.png"));
        QFile taken(QDir(folder()).filePath(first));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(TemplateEdit_SubPageVModel::freshImageName(folder(), stamp),
                 QStringLiteral("TemplateImage2024_03_05_14_07_09_124.png"));

        // Two new templates saved back to back both keep their own picture.
        TrueOrFalseEdit_SubPageVModel editor;
        editor.setMenuArg(&m_menuArg);
        editor.componentLoad();
        for (int i = 0; i < 2; ++i) {
            editor.onOpened();
            editor.setName(QStringLiteral("T%1").arg(i));
            QTemporaryDir dir;
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(i ? Qt::blue : Qt::green);
            image.save(dir.filePath("p.png"));
            editor.selectImage(QStringLiteral("file://") + dir.filePath("p.png"));
            editor.save();
        }
        const QStringList pictures = db("select imageName from TemplateItem where type=2 order by name");
        QCOMPARE(pictures.size(), 2);
        QVERIFY(pictures.at(0) != pictures.at(1));
        QCOMPARE(QImage(QDir(folder()).filePath(pictures.at(0))).pixel(0, 0), QColor(Qt::green).rgb());
        QCOMPARE(QImage(QDir(folder()).filePath(pictures.at(1))).pixel(0, 0), QColor(Qt::blue).rgb());
    }

    void voteChoiceLimitsStoredAndReopened_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("leastIndex");
        QTest::addColumn<int>("mostIndex");
        QTest::addColumn<QString>("stored"); // optionCount|minAnswerCount|maxAnswerCount
        QTest::newRow("multiple, least 1 most 2") << true << 4 << 1 << 2 << "4|2|4";
        QTest::newRow("multiple, first entries") << true << 5 << 0 << 0 << "5|1|2";
        QTest::newRow("single choice") << false << 3 << 0 << 0 << "3|1|1";
    }
    void voteChoiceLimitsStoredAndReopened()
    {
        QFETCH(bool, multi);
        QFETCH(int, options);
        QFETCH(int, leastIndex);
        QFETCH(int, mostIndex);
        QFETCH(QString, stored);
        VoteEdit_SubPageVModel editor;
        editor.setMenuArg(&m_menuArg);
        editor.componentLoad();
        editor.onOpened();
        QCOMPARE(editor.configOptionCount(), 4);
        QCOMPARE(editor.configMinChoiceCount(), 4);
        QCOMPARE(editor.configMaxChoiceCount(), 4);
        QVERIFY(!editor.configMultiChoice());
        editor.setName(QStringLiteral("vote"));
        editor.setTitle(QStringLiteral("Which?"));
        editor.changeOptionCount(options);
        editor.changeMultiChoice(multi);
        editor.changeMaxChoice(mostIndex);
        editor.changeMinChoice(leastIndex);
        for (int i = 0; i < options; ++i)
            editor.options().at(i)->setContent(QString(QChar('a' + i)));
        editor.save();

        QCOMPARE(db("select t.type, v.optionCount, v.minAnswerCount, v.maxAnswerCount from TemplateVote v "
                    "join TemplateItem t on t.id = v.templateId"),
                 QStringList({QStringLiteral("3|") + stored}));
        QCOMPARE(db("select count(*) from TemplateVoteOption o join TemplateItem t on t.id = o.templateId"),
                 QStringList({QString::number(options)}));

        m_menuArg.setEditTemplateId(db("select id from TemplateItem").first().toLongLong());
        VoteEdit_SubPageVModel reopened;
        reopened.setMenuArg(&m_menuArg);
        reopened.componentLoad();
        reopened.onOpened();
        QCOMPARE(reopened.configMultiChoice(), multi);
        QCOMPARE(reopened.configOptionCount(), options);
        QCOMPARE(reopened.configMinChoiceIndex(), leastIndex);
        QCOMPARE(reopened.configMaxChoiceIndex(), mostIndex);
        QCOMPARE(reopened.options().last()->content(), QString(QChar('a' + options - 1)));
        QCOMPARE(reopened.options().first()->choiceIndex(), 0);

        // Saving the edit replaces the options rather than adding to them.
        reopened.changeOptionCount(2);
        reopened.save();
        QCOMPARE(db("select choiceIndex, content from TemplateVoteOption order by choiceIndex"),
                 QStringList({"0|a", "1|b"}));
        QCOMPARE(db("select count(*) from TemplateVote"), QStringList({"1"}));
    }

    void voteOptionsAreReadInChoiceOrder()
    {
        addTemplate(3, 1, "v");
        const QString id = db("select id from TemplateItem").first();
        QSqlDatabase base = StorageGlobal::instance().database();
        base.open();
        QSqlQuery(base).exec(QStringLiteral("insert into TemplateVote (isDeleted, templateId, optionCount, minAnswerCount, "
                                            "maxAnswerCount) values (0, %1, 3, 1, 1)").arg(id));
        for (int index : {2, 0, 1, 3})
            QSqlQuery(base).exec(QStringLiteral("insert into TemplateVoteOption (isDeleted, templateId, choiceIndex, content) "
                                                "values (0, %1, %2, 'o%2')").arg(id).arg(index));
        base.close();
        m_menuArg.setEditTemplateId(id.toLongLong());
        VoteEdit_SubPageVModel editor;
        editor.setMenuArg(&m_menuArg);
        editor.componentLoad();
        editor.onOpened();
        QStringList contents;
        for (const QVariant &v : editor.configOptions())
            contents << v.value<TemplateVoteOption *>()->content();
        QCOMPARE(contents, QStringList({"o0", "o1", "o2"})); // the fourth row is beyond the count
    }

    void fewerOptionsResetTheChoiceIndexes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        // Starting from 6 options, least index 2, most index 3.
        QTest::newRow("5 keeps both") << 5 << 2 << 3;
        QTest::newRow("4 keeps both") << 4 << 2 << 3;
        QTest::newRow("3 resets both") << 3 << 0 << 0;
        QTest::newRow("2 resets both") << 2 << 0 << 0;
    }
    void fewerOptionsResetTheChoiceIndexes()
    {
        QFETCH(int, count);
        QFETCH(int, least);
        QFETCH(int, most);
        VoteEdit_SubPageVModel editor;
        editor.setMenuArg(&m_menuArg);
        editor.componentLoad();
        editor.onOpened();
        editor.changeMultiChoice(true);
        editor.changeOptionCount(6);
        editor.changeMaxChoice(3);
        editor.changeMinChoice(2);
        editor.changeOptionCount(count);
        QCOMPARE(editor.configMinChoiceIndex(), least);
        QCOMPARE(editor.configMaxChoiceIndex(), most);
        QCOMPARE(editor.configMinChoiceCount(), count - 1);
        QCOMPARE(editor.configMaxChoiceCount(), count);
        QCOMPARE(editor.configOptions().size(), count);
    }
};

QTEST_MAIN(tst_Templates)
#include "tst_Templates.moc"
