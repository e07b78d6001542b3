#include "board/graphics/GraphicReflectModel.h"
#include "board/graphics/GraphicStroke.h"

#include <QtTest>

namespace {

// One field of every type the registry reads and writes, and one it does not know.
class AllTypes : public ReflectModel
{
public:
    AllTypes() { AllTypes::registerFields(true); }

    void registerFields(bool withKeys) override
    {
        REFLECT_FIELD(0, this->i, withKeys);
        REFLECT_FIELD(1, this->u, withKeys);
        REFLECT_FIELD(2, this->us, withKeys);
        REFLECT_FIELD(3, this->s, withKeys);
        REFLECT_FIELD(4, this->ll, withKeys);
        REFLECT_FIELD(5, this->b, withKeys);
        REFLECT_FIELD(6, this->f, withKeys);
        REFLECT_FIELD(7, this->d, withKeys);
        REFLECT_FIELD(8, this->text, withKeys);
    }

    int i = 0;
    unsigned int u = 0;
    unsigned short us = 0;
    short s = 0;
    long long ll = 0;
    bool b = false;
    float f = 0;
    double d = 0;
    QString text;
};

class NumbersOnly : public ReflectModel
{
public:
    NumbersOnly() { NumbersOnly::registerFields(false); }
    void registerFields(bool withKeys) override { REFLECT_FIELD(3, this->x, withKeys); }
    int x = 7;
};

} // namespace

// Fields published by number and by address, read and written as variants by their type.
class tst_ReflectModel : public QObject
{
    Q_OBJECT

private slots:
    void typedFields_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("read");

        QTest::newRow("int from text") << 0 << QVariant(QStringLiteral("-42")) << true << QVariant(-42);
        QTest::newRow("unsigned from double") << 1 << QVariant(4000000000.0) << true << QVariant(4000000000u);
        QTest::newRow("unsigned short cut to 16 bits") << 2 << QVariant(70000) << true << QVariant(70000 & 0xFFFF);
        QTest::newRow("short cut and sign-extended") << 3 << QVariant(40000) << true << QVariant(40000 - 65536);
        QTest::newRow("long long") << 4 << QVariant(qlonglong(1) << 40) << true << QVariant(qlonglong(1) << 40);
        QTest::newRow("bool from text") << 5 << QVariant(QStringLiteral("true")) << true << QVariant(true);
        QTest::newRow("float") << 6 << QVariant(1.5) << true << QVariant(1.5f);
        QTest::newRow("double from text") << 7 << QVariant(QStringLiteral("12.5")) << true << QVariant(12.5);
        QTest::newRow("text that does not convert stores 0") << 0 << QVariant(QStringLiteral("abc")) << true
                                                             << QVariant(0);
        QTest::newRow("unknown type refused") << 8 << QVariant(QStringLiteral("x")) << false << QVariant();
        QTest::newRow("unregistered number refused") << 9 << QVariant(1) << false << QVariant();
    }
    void typedFields()
    {
        QFETCH(int, number);
        QFETCH(QVariant, written);
        QFETCH(bool, accepted);
        QFETCH(QVariant, read);

        AllTypes m;
        QCOMPARE(m.setValue(number, written), accepted);
        const QVariant v = m.value(number);
        QCOMPARE(v.isValid(), read.isValid());
        if (read.isValid()) {
            QCOMPARE(v.userType(), read.userType());
            QCOMPARE(v, read);
        }
        if (number == 8)
            QVERIFY(m.text.isEmpty());
    }

    void keysAreFieldAddresses()
    {
        AllTypes m;
        QVERIFY(m.setKeyValue(ReflectModel::keyOf(&m.d), 2.25));
        QCOMPARE(m.d, 2.25);
        m.s = -3;
        QCOMPARE(m.keyValue(ReflectModel::keyOf(&m.s)), QVariant(-3));
        QVERIFY(!m.keyValue(ReflectModel::keyOf(&m.d) + 1).isValid());
        QVERIFY(!m.setKeyValue(ReflectModel::keyOf(&m.text), QStringLiteral("x")));

        // Registered without keys: the number works, the address does not.
        NumbersOnly n;
        QCOMPARE(n.value(3), QVariant(7));
        QVERIFY(!n.keyValue(ReflectModel::keyOf(&n.x)).isValid());
        QVERIFY(!n.setKeyValue(ReflectModel::keyOf(&n.x), 1));
    }

    void graphicFields()
    {
        GraphicStroke g;
        QCOMPARE(g.value(GraphicReflectModel::GraphicTypeField), QVariant(int(GraphicTypePen)));
        QVERIFY(!g.value(5).isValid());
        QVERIFY(g.setValue(1, QStringLiteral("12.5")));
        QCOMPARE(g.boundX, 12.5);
        QVERIFY(!g.setValue(9, 1));
        QVERIFY(g.setValue(0, 10));
        QCOMPARE(g.graphicType, GraphicTypeMosaic);
        QVERIFY(g.setKeyValue(ReflectModel::keyOf(&g.graphicType), 2));
        QCOMPARE(g.keyValue(ReflectModel::keyOf(&g.graphicType)), QVariant(2));
        QVERIFY(g.setKeyValue(ReflectModel::keyOf(&g.boundHeight), 4));
        QCOMPARE(g.value(GraphicReflectModel::BoundHeightField), QVariant(4.0));

        const QMap<int, QString> expected {
            {0, QStringLiteral("graphicType")}, {1, QStringLiteral("boundX")}, {2, QStringLiteral("boundY")},
            {3, QStringLiteral("boundWidth")}, {4, QStringLiteral("boundHeight")}};
        QCOMPARE(g.fieldNames(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_ReflectModel)
#include "tst_ReflectModel.moc"
