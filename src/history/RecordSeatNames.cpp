#include "history/RecordSeatNames.h"

#include "history/LogMember.h"
#include "history/RecordDetailReader.h"

RecordSeatNames::~RecordSeatNames()
{
    qDeleteAll(m_members);
}

void RecordSeatNames::load(RecordDetailReader &reader)
{
    reader.members(m_members);
}

QString RecordSeatNames::find(int row, int column) const
{
    if (row < 0 || row > 255 || column < 0 || column > 255)
        return QString();
    const LogMember *member = m_members.value(RecordDetailReader::seatKey(row, column), nullptr);
    return member ? member->name() : QString();
}
