#pragma once

#include <QList>
#include <QString>

#include <memory>

class QCoreApplication;
class QTranslator;

// Qt's own Chinese texts, so that the standard dialogs and buttons (file dialogs, OK/Cancel)
// speak the interface's language. The catalogues come with the system's Qt (Debian package
// qttranslations5-l10n); without them the standard texts stay English and a log line says why.
class AppTranslations
{
public:
    AppTranslations();
    ~AppTranslations();
    AppTranslations(const AppTranslations &) = delete;
    AppTranslations &operator=(const AppTranslations &) = delete;

    // Installs every catalogue found in folder (default: Qt's translations folder); the number
    // installed.
    int install(QCoreApplication *app, const QString &folder = QString());
    // The catalogues tried, in order.
    static QStringList catalogues();

private:
    QList<std::shared_ptr<QTranslator>> m_translators;
};
