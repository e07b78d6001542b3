#pragma once

#include <QMap>
#include <QString>

class LogMember;
class RecordDetailReader;

// The names of a batch's seats, as a central activity page shows them beside each submit.
class RecordSeatNames
{
public:
    RecordSeatNames() = default;
    ~RecordSeatNames();
    RecordSeatNames(const RecordSeatNames &) = delete;
    RecordSeatNames &operator=(const RecordSeatNames &) = delete;

    void load(RecordDetailReader &reader);
    // Empty for a seat that is not in the batch.
    QString find(int row, int column) const;

private:
    QMap<quint16, LogMember *> m_members; // owned
};
