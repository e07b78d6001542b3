#include "core/ThemeSingletons.h"

#include "core/UserFolders.h"

#include <QQmlEngine>
#include <QUrl>

namespace ThemeSingletons {

void registerTypes()
{
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:///DrawExt/Theme/ButtonExTheme.qml")), "ButtonExTheme", 1, 0,
                             "ButtonExTheme");
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:///DrawExt/Theme/Basic/ColorTheme.qml")), "ColorTheme", 1, 0,
                             "ColorTheme");
    qmlRegisterSingletonType<UserFolders>("UserFolders", 1, 0, "UserFolders",
                                          [](QQmlEngine *, QJSEngine *) -> QObject * { return new UserFolders; });
}

} // namespace ThemeSingletons
