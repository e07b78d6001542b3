#include "core/GeneralListModel.h"

#include <QSignalSpy>
#include <QtTest>

// An item shaped like the tool box's: nine properties named by an enumeration counted from 1.
class ToolItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool openByAdmin MEMBER m_openByAdmin)
    Q_PROPERTY(QString path MEMBER m_path)
    Q_PROPERTY(QString parameter MEMBER m_parameter)
    Q_PROPERTY(QString workDir MEMBER m_workDir)
    Q_PROPERTY(QString imageData MEMBER m_imageData)
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int number MEMBER m_number)
    Q_PROPERTY(int page READ pageNumber)
    Q_PROPERTY(QString remark MEMBER m_remark)
public:
    enum ToolBoItemType { openByAdmin = 1, path, parameter, workDir, imageData, name, number, page, remark };
    Q_ENUM(ToolBoItemType)

    explicit ToolItem(const QString &n = QString(), QObject *parent = nullptr) : QObject(parent), m_name(n) {}
    ~ToolItem() override { ++destroyed; }
    int pageNumber() const { return 3; }

    bool m_openByAdmin = false;
    QString m_path;
    QString m_parameter;
    QString m_workDir;
    QString m_imageData;
    QString m_name;
    int m_number = 0;
    QString m_remark;
    static int destroyed;
};
int ToolItem::destroyed = 0;

// A holder as the view models keep one: its list, the model right after it, the items its own.
class Holder
{
public:
    Holder() : model(new GeneralListModel<ToolItem>(&items, "ToolBoItemType")) {}
    ~Holder()
    {
        delete model;
        qDeleteAll(items);
    }
    void insert(int row, ToolItem *item)
    {
        model->beginInsertRows(QModelIndex(), row, row);
        items.insert(row, item);
        model->endInsertRows();
    }
    void removeAt(int row)
    {
        model->beginRemoveRows(QModelIndex(), row, row);
        delete items.takeAt(row);
        model->endRemoveRows();
    }
    void reset(const QList<ToolItem *> &fresh)
    {
        model->beginResetModel();
        qDeleteAll(items);
        items = fresh;
        model->endResetModel();
    }
    void refresh(int row) { emit model->dataChanged(model->createIndex(row, 0), model->createIndex(row, 0), {}); }

    QList<ToolItem *> items;
    GeneralListModel<ToolItem> *model;
};

class tst_GeneralListModel : public QObject
{
    Q_OBJECT
private slots:
    void roleNamesAreTheEnumeratorsFromOne();
    void emptyListHasNoRows();
    void dataReadsThePropertyNamedByTheRole_data();
    void dataReadsThePropertyNamedByTheRole();
    void setData_data();
    void setData();
    void holderPatternsKeepTheModelConsistent();
    void deletingTheModelLeavesTheItems();
    void qmlGetsTheModelAsAListModelPointer();
};

void tst_GeneralListModel::roleNamesAreTheEnumeratorsFromOne()
{
    Holder h;
    const QHash<int, QByteArray> names = h.model->roleNames();
    const QList<QByteArray> expected = {"openByAdmin", "path", "parameter", "workDir", "imageData",
                                        "name", "number", "page", "remark"};
    QCOMPARE(names.size(), 9);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(names.value(i + 1), expected.at(i));
    QVERIFY(!names.contains(0));
}

void tst_GeneralListModel::emptyListHasNoRows()
{
    Holder h;
    QCOMPARE(h.model->rowCount(), 0);
    QVERIFY(!h.model->data(h.model->index(0), ToolItem::name).isValid());
}

void tst_GeneralListModel::dataReadsThePropertyNamedByTheRole_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("row 0 name") << 0 << int(ToolItem::name) << QVariant(QStringLiteral("calc"));
    QTest::newRow("row 1 number") << 1 << int(ToolItem::number) << QVariant(7);
    QTest::newRow("read-only page") << 1 << int(ToolItem::page) << QVariant(3);
    QTest::newRow("role 0 -> invalid") << 0 << 0 << QVariant();
    QTest::newRow("Qt user role -> invalid") << 0 << int(Qt::UserRole) << QVariant();
    QTest::newRow("row past end -> invalid") << 2 << int(ToolItem::name) << QVariant();
}

void tst_GeneralListModel::dataReadsThePropertyNamedByTheRole()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    Holder h;
    h.insert(0, new ToolItem("calc"));
    h.insert(1, new ToolItem("notes"));
    h.items[1]->m_number = 7;
    QCOMPARE(h.model->data(h.model->createIndex(row, 0), role), expected);
}

void tst_GeneralListModel::setData_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("emitted");
    QTest::newRow("new value -> one signal") << 0 << int(ToolItem::name) << QVariant("edited") << true << 1;
    QTest::newRow("same value -> still one signal") << 0 << int(ToolItem::name) << QVariant("calc") << true << 1;
    QTest::newRow("refused by read-only property -> true") << 0 << int(ToolItem::page) << QVariant(9) << true << 1;
    QTest::newRow("unknown role -> false, silent") << 0 << 99 << QVariant(1) << false << 0;
    QTest::newRow("row past end -> false, silent") << 5 << int(ToolItem::name) << QVariant("x") << false << 0;
}

void tst_GeneralListModel::setData()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, result);
    QFETCH(int, emitted);
    Holder h;
    h.insert(0, new ToolItem("calc"));
    QSignalSpy changed(h.model, &QAbstractItemModel::dataChanged);
    QCOMPARE(h.model->setData(h.model->createIndex(row, 0), value, role), result);
    QCOMPARE(changed.count(), emitted);
    if (emitted) {
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
        QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());
    }
    if (role == ToolItem::name && result)
        QCOMPARE(h.items.at(0)->m_name, value.toString());
}

void tst_GeneralListModel::holderPatternsKeepTheModelConsistent()
{
    Holder h;
    QSignalSpy inserted(h.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(h.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(h.model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(h.model, &QAbstractItemModel::dataChanged);
    h.insert(0, new ToolItem("a"));
    h.insert(0, new ToolItem("b"));
    h.insert(2, new ToolItem("c"));
    QCOMPARE(h.model->data(h.model->index(0), ToolItem::name).toString(), QStringLiteral("b"));
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(inserted.at(2).at(1).toInt(), 2);
    h.items[1]->m_name = QStringLiteral("renamed");
    h.refresh(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(h.model->data(h.model->index(1), ToolItem::name).toString(), QStringLiteral("renamed"));
    h.removeAt(1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(h.model->rowCount(), 2);
    h.reset({new ToolItem("z")});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(h.model->rowCount(), 1);
    QCOMPARE(h.model->data(h.model->index(0), ToolItem::name).toString(), QStringLiteral("z"));
}

void tst_GeneralListModel::deletingTheModelLeavesTheItems()
{
    ToolItem::destroyed = 0;
    QList<ToolItem *> items{new ToolItem("a"), new ToolItem("b")};
    auto *model = new GeneralListModel<ToolItem>(&items, "ToolBoItemType");
    delete model;
    QCOMPARE(ToolItem::destroyed, 0);
    QCOMPARE(items.at(1)->m_name, QStringLiteral("b"));
    qDeleteAll(items);
    QCOMPARE(ToolItem::destroyed, 2);
}

void tst_GeneralListModel::qmlGetsTheModelAsAListModelPointer()
{
    Holder h;
    const QVariant v = h.model->toVariant();
    QCOMPARE(v.userType(), qMetaTypeId<QAbstractListModel *>());
    QCOMPARE(v.value<QAbstractListModel *>(), static_cast<QAbstractListModel *>(h.model));
}

QTEST_APPLESS_MAIN(tst_GeneralListModel)
#include "tst_GeneralListModel.moc"
