#include "board/graphics/InkColor.h"

quint32 colorFromText(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QString digits = text;
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return (ok ? quint32(value) : 0u) | 0xFF000000u;
}

QString colorText(quint32 colour)
{
    if ((colour >> 24) == 0)
        return QString();
    return QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)).name();
}

QColor toColor(quint32 colour)
{
    if (colour <= 0xFFFFFFu)
        return QColor(Qt::transparent);
    return QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF),
                  int((colour >> 24) & 0xFF));
}
