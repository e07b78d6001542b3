#include "app/AppTranslations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

AppTranslations::AppTranslations() = default;

AppTranslations::~AppTranslations()
{
    for (const std::shared_ptr<QTranslator> &t : qAsConst(m_translators))
        QCoreApplication::removeTranslator(t.get());
}

QStringList AppTranslations::catalogues()
{
    return {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative"), QStringLiteral("qtquickcontrols2"),
            QStringLiteral("qtquickcontrols"), QStringLiteral("qtmultimedia")};
}

int AppTranslations::install(QCoreApplication *app, const QString &folder)
{
    const QString dir = folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : folder;
    // The interface is Chinese whatever the system's language is.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    int installed = 0;
    for (const QString &name : catalogues()) {
        auto translator = std::make_shared<QTranslator>();
        if (!translator->load(chinese, name, QStringLiteral("_"), dir))
            continue;
        if (app->installTranslator(translator.get())) {
            m_translators << translator;
            ++installed;
        }
    }
    if (installed == 0)
        qWarning() << "translations: no Chinese catalogue of Qt in" << dir << "(package qttranslations5-l10n)";
    return installed;
}
