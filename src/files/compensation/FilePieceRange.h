#pragma once

#include <QMetaType>
#include <QtGlobal>

// Pieces first .. last of a file, both included; a single piece has first == last. Rebuilt
// from a request they may name pieces outside the file or be reversed: the server checks.
struct FilePieceRange
{
    quint64 first = 0;
    quint64 last = 0;

    bool isSingle() const { return first == last; }
    bool operator==(const FilePieceRange &o) const { return first == o.first && last == o.last; }
};
Q_DECLARE_TYPEINFO(FilePieceRange, Q_PRIMITIVE_TYPE);
