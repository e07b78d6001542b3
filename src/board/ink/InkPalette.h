#pragma once

#include <QStringList>

// The 13-entry palettes of the tool menus and the colour bar: entries 0 to 9 are fixed, 10 to 12
// are the user's own colours.
namespace InkPalette {

constexpr int kSize = 13;
constexpr int kFixedCount = 10;

// Pen and border colours.
QStringList penColors();
// Fill colours: the first entry is the empty text, no fill.
QStringList fillColors();

// Sets entry index to color when index is 0 to 12. Returns the user-colour number (1 to 3) when
// the entry is a user colour, 0 when it is fixed, -1 when index is outside the palette.
int edit(QStringList &palette, const QString &color, int index);
// Puts each non-empty colour into the user entries 10, 11, 12 in order; true when one was.
bool setCustom(QStringList &palette, const QString &c1, const QString &c2, const QString &c3);

} // namespace InkPalette
