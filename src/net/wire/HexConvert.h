#pragma once

#include <QByteArray>
#include <QString>

class HexConvert
{
public:
    // 2n hexadecimal digits to n bytes. An odd count or a pair that is not hexadecimal gives an
    // empty result rather than a block of guessed bytes.
    static QByteArray toBytes(const QString &text);
};
