#pragma once

#include "classroom/central/roster/StreamTile_VModel.h"

// A seat tile's desktop-monitor tile: the watched stream's state (StreamTile_VModel) and whether
// the teacher's keyboard and mouse reach the seat. The run number is also the activity number of
// the remote-input commands, so that the seat drops input meant for an earlier watch.
class Monitor_VModel : public StreamTile_VModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, controllable, setControllable)
public:
    explicit Monitor_VModel(QObject *parent = nullptr) : StreamTile_VModel(parent) {}

    // The stream id the central gave the seat's stream; 0 = none.
    void setMonitor(quint32 streamId) { setStreamId(streamId); }
};
