#include "app/AppComposition.h"
#include "app/AppTranslations.h"
#include "core/AppConst.h"
#include "core/QHotkeyFilter.h"
#include "platform/CrashDump.h"
#include "platform/ProcessExit.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    CrashDump::install("project.dmp");
    // The session bus and the sound server were kept from forking helpers before main
    // (ProcessGuards), while the process had one thread.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    int code = 0;
    {
        // A QApplication rather than a QGuiApplication: the file icons need Widgets.
        QApplication app(argc, argv);
        app.setWindowIcon(QIcon(QStringLiteral(":/App/Images/App/app.ico")));
        app.setOrganizationName(AppConst::organizationName());
        app.setApplicationName(AppConst::applicationName());
        // Before any window: the standard dialogs and buttons take their texts from it.
        AppTranslations translations;
        translations.install(&app);

        // Before any window: global hot keys arrive through the application's native events.
        // Declared before the composition, so that it goes after every window and module.
        QHotkeyFilter hotkeyFilter;
        app.installNativeEventFilter(&hotkeyFilter);

        AppComposition::Options options;
        options.hotkeys = &hotkeyFilter;
        options.quitOnTermination = true;
        AppComposition composition(options);
        composition.start();
        code = app.exec();
    }
    // Everything of the program's has ended with the scope above.
    ProcessExit::leave(code);
}
