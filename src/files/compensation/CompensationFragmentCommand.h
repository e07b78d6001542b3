#pragma once

#include "files/compensation/CompensationCommand.h"
#include "files/compensation/FilePieceRange.h"
#include "files/compensation/FilePointSetData.h"
#include "files/compensation/FileSectionData.h"

#include <QVector>

// Command 4: scattered pieces of one file as runs relative to a base piece. A run of one piece
// is a single offset, 2 to 255 pieces a point set, 256 or more a section; each list keeps its
// runs in ascending order.
class CompensationFragmentCommand : public CompensationCommand
{
public:
    CompensationFragmentCommand() : CompensationCommand(Compensation::Fragment) {}
    CompensationFragmentCommand(quint8 requestId, quint32 fileIdentity)
        : CompensationCommand(Compensation::Fragment, requestId), identity(fileIdentity) {}

    int encodedSize() const override;

    // Appends the run first .. last (ascending after every run added before). The first run sets
    // the base. False, changing nothing, when the run is reversed, does not lie after the
    // previous run, or reaches past base + 65534.
    bool addRun(quint32 first, quint32 last);
    // Encodes pieces given in ascending order: consecutive pieces are closed into runs, the first
    // piece becomes the base. False when a piece repeats, goes back, or lies past base + 65534.
    bool setPieces(const QVector<quint32> &pieces);
    bool isEmpty() const { return singles.isEmpty() && pointSets.isEmpty() && sections.isEmpty(); }

    // The runs back, in ascending order of first piece whatever lists they came from.
    QVector<FilePieceRange> ranges() const;

    quint32 identity = 0;
    quint32 base = 0;
    QVector<quint16> singles;
    QVector<FilePointSetData> pointSets;
    QVector<FileSectionData> sections;

protected:
    bool acceptsType(quint8 type) const override { return type == Compensation::Fragment; }
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;

private:
    quint64 m_lastAdded = 0; // last piece of the latest run added, 0 before the first
};
