#pragma once

#include <QList>
#include <QString>

class CentralSeat_VModel;

// The synchronised video as the distribution activity sees it: a distributed video played on the
// central and, in step, on every seat of the round that holds it. Built above the class session
// (share/central/VideoSyncPart) and handed in by the program's composition.
class IVideoSync
{
public:
    // Plays the file at path (the distributed file of that identity) for those seats.
    virtual void open(const QString &path, uint identity, const QList<CentralSeat_VModel *> &seats) = 0;
    // Ends the synchronised video; the seats stop theirs.
    virtual void stop() = 0;

protected:
    ~IVideoSync() = default;
};
