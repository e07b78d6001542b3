#pragma once

#include <QList>
#include <QString>

// The class team a central session runs with, as the session writer needs it: its name, the
// teacher's user name, the seat grid and the seats with their names.
struct SessionSeat
{
    int row = 0;
    int column = 0;
    QString name;
};

struct SessionTeam
{
    QString name;
    QString userName;
    int rowCount = 0;
    int columnCount = 0;
    QList<SessionSeat> seats;
};
