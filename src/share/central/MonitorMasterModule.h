#pragma once

#include "share/central/SeatWatchModule.h"

class MonitorRequestCommand;

// The teacher's watch over seat desktops (activity kind 7): a watched seat streams its desktop to
// the central (commands 21, 121, 122), the teacher's keyboard and mouse reach it while the window
// allows it. The watch itself, its windows and its sharing are SeatWatchModule's.
class MonitorMasterModule : public SeatWatchModule
{
    Q_OBJECT
public:
    MonitorMasterModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files, TransUdper *udper,
                        MemberPart *roster, QObject *parent = nullptr);
    ~MonitorMasterModule() override;

    // A watched seat's retransmission server listens (121): its stream is launched.
    void toRequest(int row, int column, MonitorRequestCommand *request);
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override;

protected:
    int activityKind() const override;
    ConfigHelper::BitrateInfoTypes bitrateKey() const override;
    StreamTile_VModel *tileOf(CentralSeat_VModel *seat) const override;
    BasicCommand *stateCommand(StreamTile_VModel *source, StateKind kind, quint32 group,
                               quint32 streamId) const override;
    StreamResponseCommand *responseCommand() const override;
    void clearStream(StreamTile_VModel *tile, bool watching) override;
};
