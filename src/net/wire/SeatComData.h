#pragma once

#include "net/wire/IDataStream.h"
#include "net/wire/TextStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One seat of a seat chart: u32 row, u32 column, text name.
class SeatData : public IDataStream
{
public:
    SeatData() = default;
    SeatData(quint32 row, quint32 column, const QString &name);

    int size() const override { return 8 + name.size(); }
    // The name goes out only when it fits; the two numbers need 10 bytes of room.
    bool write(uint8_t *buffer, int length) const override;
    // A name that does not read stays empty; the read still succeeds.
    bool read(const uint8_t *buffer, int length) override;

    quint32 row = 0;
    quint32 column = 0;
    TextStream name;
};

// The seat chart a central publishes for its class team and a seat downloads before it logs in:
//   u32 rowCount | u32 columnCount | text team name | u16 k, k x SeatData | text user name
// The grid is 1..10 by 1..10; a chart outside that is refused both ways, and a seat outside its
// grid is skipped both ways, so no reader ever indexes past a seat map.
class SeatComData : public IDataStream
{
public:
    int size() const override;
    bool write(uint8_t *buffer, int length) const override;
    // Seats are read one after another until one does not read (that one is dropped); the user
    // name follows when bytes remain.
    bool read(const uint8_t *buffer, int length) override;

    bool gridFits() const;
    bool seatFits(const SeatData &seat) const;

    // The whole chart as one block; empty when it cannot be written.
    QByteArray toByteArray() const;
    bool fromByteArray(const QByteArray &bytes);

    quint32 rowCount = 0;
    quint32 columnCount = 0;
    TextStream teamName;
    QList<SeatData> seats;
    TextStream userName;
};
