#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The seat chart a central publishes for its class team and a seat downloads before it logs in:
//   u32 rowCount, u32 columnCount, text teamName, u16 k, k x (u32 row, u32 column, text name),
//   text userName
// where a text is a u16 byte count (below 32768) followed by UTF-8 bytes; big-endian throughout.
// The whole chart travels as one block of at most 32767 bytes.
struct SeatChartSeat
{
    quint32 row = 0;
    quint32 column = 0;
    QString name;
};

struct SeatChart
{
    quint32 rowCount = 0;
    quint32 columnCount = 0;
    QString teamName;
    QString userName;
    QList<SeatChartSeat> seats;
};

class SeatChartBlob
{
public:
    static constexpr int maxBlockLength = 32767;

    // Empty when the chart does not fit one block.
    static QByteArray encode(const SeatChart &chart);
    static bool decode(const QByteArray &blob, SeatChart *chart);
};
