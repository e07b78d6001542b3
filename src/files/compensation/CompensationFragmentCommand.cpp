#include "files/compensation/CompensationFragmentCommand.h"

#include "net/wire/WireCursor.h"

using namespace Compensation;

int CompensationFragmentCommand::encodedSize() const
{
    return FragmentFixedSize + 2 * singles.size() + 2 + FilePointSetData::Size * pointSets.size() + 2
        + FileSectionData::Size * sections.size();
}

bool CompensationFragmentCommand::addRun(quint32 first, quint32 last)
{
    if (first == 0 || first > last)
        return false;
    if (isEmpty()) {
        base = first;
        m_lastAdded = 0;
    } else if (first <= m_lastAdded || first < base) {
        return false;
    }
    const quint64 lastOffset = quint64(last) - base + 1;
    if (lastOffset > MaxOffset)
        return false;
    const quint16 firstOffset = quint16(quint64(first) - base + 1);
    const quint64 count = quint64(last) - first + 1;
    if (count == 1)
        singles.append(firstOffset);
    else if (count <= MaxPointSetCount)
        pointSets.append(FilePointSetData(firstOffset, quint8(count)));
    else
        sections.append(FileSectionData(firstOffset, quint16(lastOffset)));
    m_lastAdded = last;
    return true;
}

bool CompensationFragmentCommand::setPieces(const QVector<quint32> &pieces)
{
    singles.clear();
    pointSets.clear();
    sections.clear();
    base = 0;
    m_lastAdded = 0;
    int i = 0;
    while (i < pieces.size()) {
        const quint32 first = pieces[i];
        quint32 last = first;
        int j = i + 1;
        while (j < pieces.size() && last != 0xFFFFFFFFu && pieces[j] == last + 1)
            last = pieces[j++];
        if (!addRun(first, last))
            return false;
        i = j;
    }
    return true;
}

QVector<FilePieceRange> CompensationFragmentCommand::ranges() const
{
    // Offsets count from 1 at the base; a request may name offset 0 or base 0, which lands on
    // piece 0 or below: those come out as piece 0, which names no piece.
    const auto piece = [this](qint64 offset) {
        const qint64 p = qint64(base) + offset - 1;
        return quint64(p < 0 ? 0 : p);
    };
    QVector<FilePieceRange> out;
    out.reserve(singles.size() + pointSets.size() + sections.size());
    int s = 0, p = 0, c = 0;
    while (s < singles.size() || p < pointSets.size() || c < sections.size()) {
        const quint64 none = ~quint64(0);
        const quint64 fs = s < singles.size() ? piece(singles[s]) : none;
        const quint64 fp = p < pointSets.size() ? piece(pointSets[p].offset) : none;
        const quint64 fc = c < sections.size() ? piece(sections[c].first) : none;
        if (s < singles.size() && fs <= fp && fs <= fc) {
            out.append({fs, fs});
            ++s;
        } else if (p < pointSets.size() && fp <= fc) {
            const qint64 last = qint64(base) + pointSets[p].offset + pointSets[p].count - 2;
            // A count of 0 makes a reversed range, which the server drops.
            out.append({fp, last < 0 ? 0 : quint64(last)});
            ++p;
        } else {
            out.append({fc, piece(sections[c].last)});
            ++c;
        }
    }
    return out;
}

void CompensationFragmentCommand::writeBody(WireWriter &writer) const
{
    writer.u32(identity);
    writer.u32(base);
    writer.u16(quint32(singles.size()));
    for (quint16 offset : singles)
        writer.u16(offset);
    writer.u16(quint32(pointSets.size()));
    for (const FilePointSetData &set : pointSets)
        writer.u16(set.offset), writer.u8(set.count);
    writer.u16(quint32(sections.size()));
    for (const FileSectionData &section : sections)
        writer.u16(section.first), writer.u16(section.last);
}

bool CompensationFragmentCommand::readBody(WireReader &reader)
{
    singles.clear();
    pointSets.clear();
    sections.clear();
    m_lastAdded = 0;
    quint16 count = 0;
    if (!reader.u32(identity) || !reader.u32(base))
        return false;
    if (!reader.u16(count) || !reader.has(qint64(count) * 2))
        return false;
    singles.reserve(count);
    for (int i = 0; i < count; ++i) {
        quint16 offset = 0;
        reader.u16(offset);
        singles.append(offset);
    }
    if (!reader.u16(count) || !reader.has(qint64(count) * FilePointSetData::Size))
        return false;
    pointSets.reserve(count);
    for (int i = 0; i < count; ++i) {
        FilePointSetData set;
        reader.u16(set.offset);
        reader.u8(set.count);
        pointSets.append(set);
    }
    if (!reader.u16(count) || !reader.has(qint64(count) * FileSectionData::Size))
        return false;
    sections.reserve(count);
    for (int i = 0; i < count; ++i) {
        FileSectionData section;
        reader.u16(section.first);
        reader.u16(section.last);
        sections.append(section);
    }
    return reader.ok();
}
