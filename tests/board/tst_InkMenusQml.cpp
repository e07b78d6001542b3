#include "board/ink/DragGraphicBar.h"
#include "board/ink/MenuEraser.h"
#include "board/ink/MenuMosaic.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

// The tool pop-ups and the colour bar show and write the menu objects they are given.
class tst_InkMenusQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<QObject> load(const char *file, const QVariantMap &properties)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/DrawExt/Ink/") + QLatin1String(file)));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
        if (!made)
            qWarning() << component.errors();
        return made;
    }

    QQmlEngine engine;

private slots:
    void penMenu()
    {
        MenuPen pen;
        auto menu = load("PenMenu.qml", {{"menu", QVariant::fromValue<QObject *>(&pen)}});
        QVERIFY(menu);
        QObject *size = menu->findChild<QObject *>(QStringLiteral("size"));
        QObject *palette = menu->findChild<QObject *>(QStringLiteral("palette"));
        QVERIFY(size && palette);
        QCOMPARE(size->property("value").toInt(), 6);
        pen.setPenSize(14);
        QCOMPARE(size->property("value").toInt(), 14);
        QCOMPARE(palette->property("colors").toStringList(), pen.penColors());

        QVERIFY(QMetaObject::invokeMethod(palette, "picked", Q_ARG(QString, QStringLiteral("#22b14c"))));
        QCOMPARE(pen.penColor(), QStringLiteral("#22b14c"));
        QCOMPARE(palette->property("current").toString(), QStringLiteral("#22b14c"));

        // A user colour is edited through the menu; a fixed one and a bad text are not.
        QVariant began;
        QVERIFY(QMetaObject::invokeMethod(palette, "beginEdit", Q_RETURN_ARG(QVariant, began), Q_ARG(QVariant, 3)));
        QVERIFY(!began.toBool());
        QVERIFY(QMetaObject::invokeMethod(palette, "beginEdit", Q_RETURN_ARG(QVariant, began), Q_ARG(QVariant, 11)));
        QVERIFY(began.toBool());
        QVariant finished;
        QVERIFY(QMetaObject::invokeMethod(palette, "finishEdit", Q_RETURN_ARG(QVariant, finished),
                                          Q_ARG(QVariant, QStringLiteral("#ABCDEF"))));
        QVERIFY(finished.toBool());
        QCOMPARE(pen.penColors().at(11), QStringLiteral("#abcdef"));
        QCOMPARE(palette->property("colors").toStringList().at(11), QStringLiteral("#abcdef"));
        QVERIFY(QMetaObject::invokeMethod(palette, "beginEdit", Q_RETURN_ARG(QVariant, began), Q_ARG(QVariant, 12)));
        QVERIFY(QMetaObject::invokeMethod(palette, "finishEdit", Q_RETURN_ARG(QVariant, finished),
                                          Q_ARG(QVariant, QStringLiteral("red"))));
        QVERIFY(!finished.toBool());
        QCOMPARE(pen.penColors().at(12), QStringLiteral("#818181"));
    }

    void shapeMenu()
    {
        MenuShape shape;
        DragGraphicBar bar;
        auto menu = load("ShapeMenu.qml", {{"menu", QVariant::fromValue<QObject *>(&shape)},
                                           {"bar", QVariant::fromValue<QObject *>(&bar)}});
        QVERIFY(menu);
        QObject *fill = menu->findChild<QObject *>(QStringLiteral("fill"));
        QVERIFY(fill);
        QCOMPARE(fill->property("colors").toStringList(), bar.fillColors());
        QVERIFY(QMetaObject::invokeMethod(fill, "picked", Q_ARG(QString, QString())));
        QVERIFY(shape.fillColor().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(fill, "picked", Q_ARG(QString, QStringLiteral("#00a2e8"))));
        QCOMPARE(shape.fillColor(), QStringLiteral("#00a2e8"));
        QVERIFY(QMetaObject::invokeMethod(fill, "edited", Q_ARG(QString, QStringLiteral("#010203")), Q_ARG(int, 10)));
        QCOMPARE(bar.fillColors().at(10), QStringLiteral("#010203"));
        // One button per offered shape, the chosen one checked.
        auto buttons = [&menu] {
            QStringList texts;
            QList<QQuickItem *> items {qobject_cast<QQuickItem *>(menu.get())};
            while (!items.isEmpty()) {
                QQuickItem *item = items.takeFirst();
                items += item->childItems();
                if (item->inherits("QQuickAbstractButton"))
                    texts << item->property("text").toString() + (item->property("checked").toBool() ? "*" : "");
            }
            return texts;
        };
        QCOMPARE(buttons().size(), 6);
        shape.setShapes({6, 8, 2, 3});
        shape.setSelectedShape(8);
        QCOMPARE(buttons(), (QStringList {"矩形", "椭圆*", "直线", "箭头"}));
    }

    void eraserAndMosaic()
    {
        MenuEraser eraser;
        auto eraserMenu = load("EraserMenu.qml", {{"menu", QVariant::fromValue<QObject *>(&eraser)}});
        QVERIFY(eraserMenu);
        MenuMosaic mosaic;
        auto mosaicMenu = load("MosaicMenu.qml", {{"menu", QVariant::fromValue<QObject *>(&mosaic)}});
        QVERIFY(mosaicMenu);
    }

    // The bar stands where DragGraphicBar places it, is shown with it, and gives its widths.
    void graphicBar()
    {
        DragGraphicBar bar;
        auto item = load("GraphicBar.qml", {{"bar", QVariant::fromValue<QObject *>(&bar)}});
        QVERIFY(item);
        QVERIFY(bar.barWidth() > bar.barWidthNoFill());
        QVERIFY(bar.barWidthNoFill() > 0);
        QVERIFY(!item->property("visible").toBool());
        bar.show(true);
        bar.locationRectangle(100, 100, 300, 60, 0);
        QVERIFY(item->property("visible").toBool());
        QCOMPARE(item->property("x").toDouble(), bar.x());
        QCOMPARE(item->property("y").toDouble(), 170.0);
        QSignalSpy picked(item.get(), SIGNAL(borderColorPicked(QString)));
        QObject *border = item->findChild<QObject *>(QStringLiteral("border"));
        QVERIFY(border);
        QVERIFY(QMetaObject::invokeMethod(border, "picked", Q_ARG(QString, QStringLiteral("#3f48cc"))));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("#3f48cc"));
    }
};

QTEST_MAIN(tst_InkMenusQml)
#include "tst_InkMenusQml.moc"
