#pragma once

#include "share/central/SeatWatchModule.h"

class CameraRequestCommand;
class MonitorCamera_VModel;

// The teacher's watch over seat cameras (activity kind 9): the seats report their cameras on a
// query (171, answered by 175 once the link grants a report turn), the teacher picks one per
// seat, and a watched seat streams that camera to the central (172, 176, 177); choosing another
// camera of a watched seat restarts its stream under a new run number, and the seats presenting
// it are told again once the new stream is up. The watch itself, its windows and its sharing are
// SeatWatchModule's; the focus commands go from the seat tile (178, 179).
class CameraMasterModule : public SeatWatchModule
{
    Q_OBJECT
public:
    CameraMasterModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files, TransUdper *udper,
                       MemberPart *roster, QObject *parent = nullptr);
    ~CameraMasterModule() override;

    // A watched seat's camera stream is ready (176): it is launched.
    void toRequest(int row, int column, CameraRequestCommand *request);
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes) override;

    // Ask seats for their cameras: the seat at (row, column), the ticked seats, or the ticked seats
    // and every seat when none is ticked. A seat whose last query is unanswered is not asked again.
    Q_INVOKABLE void query(int row, int column);
    Q_INVOKABLE void queryChecked();
    Q_INVOKABLE void query2();

protected:
    int activityKind() const override;
    ConfigHelper::BitrateInfoTypes bitrateKey() const override;
    StreamTile_VModel *tileOf(CentralSeat_VModel *seat) const override;
    BasicCommand *stateCommand(StreamTile_VModel *source, StateKind kind, quint32 group,
                               quint32 streamId) const override;
    StreamResponseCommand *responseCommand() const override;
    void clearStream(StreamTile_VModel *tile, bool watching) override;
    void rewatch(MonitorSeatStream *watched) override;

private:
    void querySeat(CentralSeat_VModel *seat);
};
