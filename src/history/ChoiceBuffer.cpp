#include "history/ChoiceBuffer.h"

#include <QtGlobal>

int choiceBufferOf(const QList<int> &choiceIndexes)
{
    quint32 bits = 0;
    for (const int c : choiceIndexes) {
        if (c >= 0 && c < 32)
            bits |= 0x80000000u >> c;
    }
    return static_cast<int>(bits);
}

QList<int> choicesOfBuffer(int choiceBuffer)
{
    QList<int> choices;
    const quint32 bits = static_cast<quint32>(choiceBuffer);
    for (int c = 0; c < 32; ++c) {
        if (bits & (0x80000000u >> c))
            choices.append(c);
    }
    return choices;
}
