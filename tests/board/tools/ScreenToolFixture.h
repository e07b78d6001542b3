#pragma once

#include "board/ink/InkManager.h"
#include "board/ink/MenuPen.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineF>
#include <QTemporaryDir>
#include <QUrl>

// Small pieces the screen-tool tests share: a stroke drawn the way the drawing surface draws it,
// a plain picture of one colour, and stand-in window files for the modules to create.
namespace ScreenToolFixture {

// A pen stroke of the given colour and width from one point to another, on the current layer.
inline void drawStroke(InkManager &ink, const QPointF &from, const QPointF &to, const QString &color, int width)
{
    ink.setGraphicType(1);
    ink.menuPen()->setPenColor(color);
    ink.menuPen()->setPenSize(width);
    ink.pointerPress(from, 1.0);
    const int steps = 8;
    QPointF last = from;
    for (int i = 1; i <= steps; ++i) {
        const QPointF next = from + (to - from) * (double(i) / steps);
        ink.pointerMove(QLineF(last, next), 1.0);
        last = next;
    }
    ink.pointerRelease();
    ink.setGraphicType(0);
}

inline QImage solid(int width, int height, const QColor &color)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

// A window file with the property the modules keep their id in; returns its URL.
inline QString windowFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".qml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
               "Window { property int imageId: 0; color: \"white\" }\n");
    return QUrl::fromLocalFile(path).toString();
}

// Whether most pixels of the area have the colour (within a small distance per channel).
inline int countColour(const QImage &picture, const QRect &area, const QColor &color, int tolerance = 8)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) <= tolerance && qAbs(c.green() - color.green()) <= tolerance &&
                qAbs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace ScreenToolFixture
