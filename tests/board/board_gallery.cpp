// Writes every scene of the graphic gallery as <folder>/<scene>.png.
#include "GraphicGallery.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    QTextStream out(stdout);
    int failed = 0;
    for (const QString &name : GraphicGallery::names()) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        const bool saved = GraphicGallery::render(name).save(path);
        out << (saved ? "wrote " : "could not write ") << path << '\n';
        failed += saved ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
