#pragma once

#include <QColor>
#include <QString>

// Ink colours are u32 ARGB values (alpha in bits 31-24); a value of at most 0xFFFFFF (alpha 0)
// means no colour.

// "#rrggbb" (or without the mark) with alpha 0xFF; the empty text gives 0. A text that is not a
// hexadecimal int reads as 0 and so gives 0xFF000000.
quint32 colorFromText(const QString &text);

// "#rrggbb" in lower case, or the empty text for a colour without alpha.
QString colorText(quint32 colour);

// The colour with its alpha, or the transparent colour for a value of at most 0xFFFFFF.
QColor toColor(quint32 colour);
