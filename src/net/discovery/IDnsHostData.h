#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the announcer reads of the session writer to publish the class team's seat chart. The
// announcer polls it from its own thread.
class IDnsHostData
{
public:
    virtual qint64 batch() = 0;
    virtual int seatFileRevision() = 0;
    // A fresh seat-chart blob; empty when the chart does not fit one block.
    virtual QByteArray seatFileData() = 0;
    virtual int rowCount() = 0;
    virtual int columnCount() = 0;

protected:
    ~IDnsHostData() = default;
};
