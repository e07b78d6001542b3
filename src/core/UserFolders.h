#pragma once

#include <QObject>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

// Where the program's file dialogs open. Many users have no Desktop (or Videos) folder, and a
// dialog handed a folder that does not exist opens at the file system's root: the user's home
// folder stands in for a standard folder that is missing. Pages reach it as the QML singleton
// UserFolders (ThemeSingletons::registerTypes registers it with the singletons every page has).
class UserFolders : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The location's folder when it is one, else the user's home folder.
    static QString existing(QStandardPaths::StandardLocation location);
    static QUrl existingUrl(QStandardPaths::StandardLocation location)
    {
        return QUrl::fromLocalFile(existing(location));
    }

    // A dialog's `folder`: the user's desktop, or home while there is none.
    Q_INVOKABLE QUrl desktop() const { return existingUrl(QStandardPaths::DesktopLocation); }
};
