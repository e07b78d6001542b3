#include "board/ink/InkPalette.h"

namespace InkPalette {

namespace {

const QStringList &shared()
{
    static const QStringList colors = {
        QStringLiteral("#7f7f7f"), QStringLiteral("#880015"), QStringLiteral("#ed1c24"), QStringLiteral("#ff7f27"),
        QStringLiteral("#fff200"), QStringLiteral("#22b14c"), QStringLiteral("#00a2e8"), QStringLiteral("#3f48cc"),
        QStringLiteral("#a349a4"), QStringLiteral("#c3c3c3"), QStringLiteral("#a2a2a2"), QStringLiteral("#818181"),
    };
    return colors;
}

} // namespace

QStringList penColors()
{
    return QStringList {QStringLiteral("#000000")} + shared();
}

QStringList fillColors()
{
    return QStringList {QString()} + shared();
}

int edit(QStringList &palette, const QString &color, int index)
{
    // Unsigned, so that a negative index is refused too.
    if (unsigned(index) >= unsigned(kSize) || index >= palette.size())
        return -1;
    palette[index] = color;
    return index >= kFixedCount ? index - kFixedCount + 1 : 0;
}

bool setCustom(QStringList &palette, const QString &c1, const QString &c2, const QString &c3)
{
    bool replaced = false;
    const QString given[] = {c1, c2, c3};
    for (int i = 0; i < 3; ++i) {
        if (!given[i].isEmpty() && kFixedCount + i < palette.size()) {
            palette[kFixedCount + i] = given[i];
            replaced = true;
        }
    }
    return replaced;
}

} // namespace InkPalette
