#include "app/AppTranslations.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Qt's own texts in the interface's language: the standard buttons and the file dialog's labels
// come out Chinese once the catalogues are installed, and a missing catalogue folder leaves them
// as they were.
class tst_AppTranslations : public QObject
{
    Q_OBJECT

private slots:
    void standardTextsSpeakChinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("OK button") << "QPlatformTheme" << "OK" << "确定";
        QTest::newRow("Cancel button") << "QPlatformTheme" << "Cancel" << "取消";
        QTest::newRow("Save button") << "QPlatformTheme" << "Save" << "保存";
        QTest::newRow("file dialog: Look in") << "QFileDialog" << "Look in:" << "查找范围";
        QTest::newRow("file dialog: File name") << "QFileDialog" << "File &name:" << "文件名";
    }
    void standardTextsSpeakChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        AppTranslations translations;
        QVERIFY2(translations.install(QCoreApplication::instance()) >= 1,
                 "Qt's Chinese catalogues are missing (package qttranslations5-l10n)");
        const QString text = QCoreApplication::translate(qPrintable(context), qPrintable(source));
        QVERIFY2(text.contains(chinese), qPrintable(text));
    }

    void withoutCataloguesTextsStay()
    {
        QTemporaryDir empty;
        AppTranslations translations;
        QCOMPARE(translations.install(QCoreApplication::instance(), empty.path()), 0);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    }
};

QTEST_GUILESS_MAIN(tst_AppTranslations)
#include "tst_AppTranslations.moc"
