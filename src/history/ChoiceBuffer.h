#pragma once

#include <QList>

// The choices of a vote submit as one 32-bit value: option c (counted from 0) sets bit 31 - c, so
// option 0 alone gives 0x80000000 and options 0 and 2 give 0xA0000000. Options past 31 are ignored.
int choiceBufferOf(const QList<int> &choiceIndexes);
QList<int> choicesOfBuffer(int choiceBuffer);
