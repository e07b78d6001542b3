#include "TestDatabase.h"

#include "history/ChoiceBuffer.h"
#include "history/HistoryQmlTypes.h"
#include "history/LogResponder.h"
#include "history/LogVote.h"
#include "history/TemplateImagePath.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_HistoryRecords : public QObject
{
    Q_OBJECT

private slots:
    void tablesAndColumns_data();
    void tablesAndColumns();
    void defaults_data();
    void defaults();
    void setterAlwaysSignals();
    void choiceBuffer_data();
    void choiceBuffer();
    void templateImageCopyPath_data();
    void templateImageCopyPath();
    void creatableFromQml();
};

void tst_HistoryRecords::tablesAndColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    const QString k3 = QStringLiteral("identity batch number ");
    const QString k2 = QStringLiteral("identity batch ");
    const QList<QPair<QString, QString>> tables = {
        {"LogBegin", k3 + "row column"},
        {"LogEnd", k3 + "collectedCount duration"},
        {"LogItem", k3 + "cooperation logType logTime editTime fileExist fileName"},
        {"LogTeam", k2 + "teamName userName memberCount rowCount columnCount"},
        {"LogMember", k2 + "name row column"},
        {"LogResponder", k3 + "round buttonNumber rank content responderTime grade"},
        {"LogResponderActivity", k3 + "round content random activateTime beginTime endTime"},
        {"LogResponderActivitySubmit", k3 + "rank row column responderTime answerRight"},
        {"LogSignIn", k3 + "round rank signInTime"},
        {"LogSignInActivity", k3 + "signedInCount totalCount beginTime endTime"},
        {"LogSignInActivitySubmit", k3 + "rank row column signedInTime"},
        {"LogTrueOrFalseActivitySubmit", k3 + "row column rank choice answerTime"},
        {"LogTrueOrFalse", k3 + "round rank content choice rightChoice limitSeconds activeSeconds submitSeconds isCollected"},
        {"LogTrueOrFalseActivity", k3 + "round content limitSeconds costSeconds collected answer trueChoiceCount "
                                        "falseChoiceCount activateTime beginTime endTime"},
        {"LogVote", k3 + "round rank topic minAnswerCount maxAnswerCount limitSeconds activeSeconds submitSeconds isCollected"},
        {"LogVoteActivity", k3 + "round topic optionCount minAnswerCount maxAnswerCount limitSeconds costSeconds "
                                 "collected activateTime beginTime endTime"},
        {"LogVoteActivityOption", k3 + "choiceIndex content isRight choiceCount"},
        {"LogVoteActivitySubmit", k3 + "row column choiceBuffer rank answerTime"},
        {"LogVoteOption", k3 + "round choiceIndex content checked isRight"},
        {"TemplateItem", "name title rank imageName type createTime"},
        {"TemplateVote", "templateId optionCount minAnswerCount maxAnswerCount"},
        {"TemplateVoteOption", "templateId choiceIndex content"},
        {"History", "type title content flag createTime editTime number"},
    };
    for (const auto &t : tables)
        QTest::newRow(qPrintable(t.first)) << t.first << QStringLiteral("id isDeleted ") + t.second;
}

void tst_HistoryRecords::tablesAndColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TestDatabase db;
    QStringList names;
    db.db.open();
    {
        QSqlQuery query(db.db);
        QVERIFY(query.exec(QStringLiteral("select name from pragma_table_info('%1') order by cid").arg(table)));
        while (query.next())
            names << query.value(0).toString();
    }
    db.db.close();
    QCOMPARE(names.join(QLatin1Char(' ')), columns);

    DbCollectionLog collection;
    collection.createModels();
    QCOMPARE(collection.models().size(), 22);
    collection.clearModels();
    QVERIFY(collection.models().isEmpty());
}

void tst_HistoryRecords::defaults_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("minusOne");
    QTest::newRow("LogResponder") << "LogResponder" << QStringList({"grade"});
    QTest::newRow("LogTrueOrFalse") << "LogTrueOrFalse"
                                    << QStringList({"choice", "rightChoice", "limitSeconds", "activeSeconds", "submitSeconds"});
    QTest::newRow("LogVote") << "LogVote" << QStringList({"limitSeconds", "activeSeconds", "submitSeconds"});
    QTest::newRow("LogResponderActivity") << "LogResponderActivity" << QStringList({"random"});
    QTest::newRow("LogResponderActivitySubmit") << "LogResponderActivitySubmit" << QStringList({"answerRight"});
    QTest::newRow("LogTrueOrFalseActivity") << "LogTrueOrFalseActivity" << QStringList({"answer"});
    QTest::newRow("LogTrueOrFalseActivitySubmit") << "LogTrueOrFalseActivitySubmit" << QStringList({"choice"});
    QTest::newRow("LogVoteActivity") << "LogVoteActivity" << QStringList();
    QTest::newRow("History") << "HistoryDBModel" << QStringList();
}

void tst_HistoryRecords::defaults()
{
    QFETCH(QString, className);
    QFETCH(QStringList, minusOne);
    DbCollectionLog collection;
    collection.createModels();
    QList<BaseDBModel *> models = collection.models();
    HistoryDBModel history;
    models << &history;
    BaseDBModel *model = nullptr;
    for (BaseDBModel *m : models) {
        if (QString::fromLatin1(m->metaObject()->className()) == className)
            model = m;
    }
    QVERIFY(model);
    const QMetaObject *meta = model->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstrcmp(property.name(), "objectName") == 0)
            continue;
        const QVariant value = property.read(model);
        const QString name = QString::fromLatin1(property.name());
        if (minusOne.contains(name))
            QVERIFY2(value.toInt() == -1, property.name());
        else if (value.type() == QVariant::String)
            QVERIFY2(value.toString().isEmpty(), property.name());
        else
            QVERIFY2(value.toLongLong() == 0, property.name());
    }
}

void tst_HistoryRecords::setterAlwaysSignals()
{
    LogResponder responder;
    QSignalSpy grade(&responder, &LogResponder::gradeChanged);
    responder.setGrade(-1);
    responder.setGrade(-1);
    QCOMPARE(grade.count(), 2);
    LogVote vote;
    QSignalSpy topic(&vote, &LogVote::topicChanged);
    vote.setTopic(QString());
    QCOMPARE(topic.count(), 1);
}

void tst_HistoryRecords::choiceBuffer_data()
{
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<quint32>("buffer");
    QTest::newRow("option 0 -> 80000000") << QList<int>({0}) << 0x80000000u;
    QTest::newRow("options 0 and 2 -> A0000000") << QList<int>({0, 2}) << 0xA0000000u;
    QTest::newRow("options 1 and 3 -> 50000000") << QList<int>({1, 3}) << 0x50000000u;
    QTest::newRow("option 31 -> 00000001") << QList<int>({31}) << 0x00000001u;
    QTest::newRow("none -> 0") << QList<int>() << 0u;
}

void tst_HistoryRecords::choiceBuffer()
{
    QFETCH(QList<int>, choices);
    QFETCH(quint32, buffer);
    QCOMPARE(static_cast<quint32>(choiceBufferOf(choices)), buffer);
    QCOMPARE(choicesOfBuffer(static_cast<int>(buffer)), choices);
}

void tst_HistoryRecords::templateImageCopyPath_data()
{
    QTest::addColumn<QString>("imageName");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no picture") << "" << 0 << "";
    QTest::newRow("picture missing") << "gone.png" << 0 << "";
    QTest::newRow("free name") << "pic.png" << 0 << "TemplateImage2026_03_14_09_26_53_998.png";
    QTest::newRow("same millisecond -> 1 ms later") << "pic.png" << 1 << "TemplateImage2026_03_14_09_26_53_999.png";
    QTest::newRow("two taken -> next second") << "pic.png" << 2 << "TemplateImage2026_03_14_09_26_54_000.png";
}

void tst_HistoryRecords::templateImageCopyPath()
{
    QFETCH(QString, imageName);
    QFETCH(int, taken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("templates") && QDir(dir.path()).mkdir("pictures"));
    const QString templates = dir.filePath("templates");
    const QString pictures = dir.filePath("pictures");
    QFile picture(templates + "/pic.png");
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    const QStringList names = {"TemplateImage2026_03_14_09_26_53_998.png", "TemplateImage2026_03_14_09_26_53_999.png"};
    for (int i = 0; i < taken; ++i) {
        QFile file(pictures + "/" + names[i]);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 26, 53, 998));
    const QString path = ::templateImageCopyPath(templates, imageName, pictures, now);
    QCOMPARE(path, expected.isEmpty() ? QString() : pictures + "/" + expected);
}

void tst_HistoryRecords::creatableFromQml()
{
    registerHistoryQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import LogVote 1.0\nLogVote { topic: \"t\" }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("limitSeconds").toInt(), -1);
    QCOMPARE(object->property("topic").toString(), QStringLiteral("t"));
}

QTEST_GUILESS_MAIN(tst_HistoryRecords)
#include "tst_HistoryRecords.moc"
