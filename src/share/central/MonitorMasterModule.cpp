#include "share/central/MonitorMasterModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/Monitor_VModel.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/MonitorSeatStream.h"

MonitorMasterModule::MonitorMasterModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files,
                                         TransUdper *udper, MemberPart *roster, QObject *parent)
    : SeatWatchModule(windowUrl, seatHost, files, udper, roster, parent)
{
}

MonitorMasterModule::~MonitorMasterModule()
{
    SeatWatchModule::stop();
}

int MonitorMasterModule::activityKind() const
{
    return WireConst::KindDesktopMonitor;
}

ConfigHelper::BitrateInfoTypes MonitorMasterModule::bitrateKey() const
{
    return ConfigHelper::BitrateInfoTypes::ScreenMonitor;
}

StreamTile_VModel *MonitorMasterModule::tileOf(CentralSeat_VModel *seat) const
{
    return seat->monitor();
}

BasicCommand *MonitorMasterModule::stateCommand(StreamTile_VModel *, StateKind kind, quint32 group,
                                                quint32 streamId) const
{
    // 21: -1 stop; 0 stream the desktop to the central (group 0) or to the group; 1 present the
    // group's stream.
    auto *command = new MonitorStateCommand;
    command->head.type = WireConst::MonitorState;
    command->state = kind == StateKind::Stop ? -1 : kind == StateKind::Watch ? 0 : 1;
    command->port = payloadSize();
    command->groupAddress = kind == StateKind::Stop ? 0 : group;
    command->bitrateFactor = factor();
    command->streamId = kind == StateKind::Present ? streamId : 0;
    return command;
}

StreamResponseCommand *MonitorMasterModule::responseCommand() const
{
    auto *response = new MonitorResponseCommand;
    response->head.type = WireConst::MonitorResponse;
    return response;
}

void MonitorMasterModule::clearStream(StreamTile_VModel *tile, bool)
{
    tile->setStreamId(0);
}

void MonitorMasterModule::takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes)
{
    routes.on<MonitorRequestCommand>(WireConst::MonitorRequest, [this](CentralSeat_VModel *seat, MonitorRequestCommand *request) {
        toRequest(seat->row(), seat->column(), request);
    });
}

void MonitorMasterModule::toRequest(int row, int column, MonitorRequestCommand *request)
{
    if (!request)
        return;
    acceptRequest(row, column, request->head.number, request->port,
                  [](MonitorSeatStream *watched, quint32 id) { watched->tile()->setStreamId(id); });
}
