#include "share/central/CameraMasterModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "files/link/FtpHostWorker.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/MonitorSeatStream.h"

#include <QDebug>

#include <limits>

namespace {

MonitorCamera_VModel *cameraTile(StreamTile_VModel *tile)
{
    return static_cast<MonitorCamera_VModel *>(tile);
}

} // namespace

CameraMasterModule::CameraMasterModule(const QString &windowUrl, SeatHostWorker *seatHost, FtpHostWorker *files,
                                       TransUdper *udper, MemberPart *roster, QObject *parent)
    : SeatWatchModule(windowUrl, seatHost, files, udper, roster, parent)
{
}

CameraMasterModule::~CameraMasterModule()
{
    SeatWatchModule::stop();
}

int CameraMasterModule::activityKind() const
{
    return WireConst::KindCameraMonitor;
}

ConfigHelper::BitrateInfoTypes CameraMasterModule::bitrateKey() const
{
    return ConfigHelper::BitrateInfoTypes::CameraMonitor;
}

StreamTile_VModel *CameraMasterModule::tileOf(CentralSeat_VModel *seat) const
{
    return seat->monitorCamera();
}

BasicCommand *CameraMasterModule::stateCommand(StreamTile_VModel *source, StateKind kind, quint32 group,
                                               quint32 streamId) const
{
    // 172: -1 stop; k > 0 stream camera k - 1 to the central (group 0) or to the group; 0 present
    // the group's stream.
    auto *command = new CameraStateCommand;
    command->head.type = WireConst::CameraState;
    switch (kind) {
    case StateKind::Stop:
        command->state = -1;
        break;
    case StateKind::Watch:
        command->state = qint16(cameraTile(source)->cameraMonitorIndex() + 1);
        command->groupAddress = group;
        break;
    case StateKind::Present:
        command->state = 0;
        command->groupAddress = group;
        command->streamId = streamId;
        break;
    }
    command->port = payloadSize();
    command->bitrateFactor = factor();
    return command;
}

StreamResponseCommand *CameraMasterModule::responseCommand() const
{
    auto *response = new CameraResponseCommand;
    response->head.type = WireConst::CameraResponse;
    return response;
}

void CameraMasterModule::clearStream(StreamTile_VModel *tile, bool watching)
{
    MonitorCamera_VModel *camera = cameraTile(tile);
    camera->setMonitor(0, watching ? camera->cameraIndex() : -1, 0);
}

void CameraMasterModule::rewatch(MonitorSeatStream *watched)
{
    MonitorCamera_VModel *tile = cameraTile(watched->tile());
    if (tile->cameraMonitorIndex() == tile->cameraIndex())
        return;
    // The teacher chose another camera of the seat: the old stream ends for everyone, the seat
    // opens the other one under a new run number, and the seats presenting it get the new stream
    // once the seat's 176 arrives.
    CentralSeat_VModel *seat = watched->seat();
    qDebug() << "camera change" << seat->row() << seat->column() << tile->cameraIndex();
    watched->stopReceiving();
    for (CentralSeat_VModel *other : roster()->seatList()) {
        MonitorCamera_VModel *presenter = other->monitorCamera();
        if (presenter->status() != StreamTile_VModel::Idle || !presenter->presents(seat->row(), seat->column()))
            continue;
        if (tile->streamId() != 0)
            postState(other, tile, StateKind::Stop, 0, 0);
        if (files())
            files()->markSeat(other->row(), other->column(), false);
    }
    watched->endRelay();
    clearStream(tile, true);
    tile->setStream(payloadSize(), tile->groupAddress());
    postState(seat, tile, StateKind::Watch, tile->status() == StreamTile_VModel::Watched ? 0 : tile->groupAddress(), 0);
    if (!hubPointer()->isRunning())
        hubPointer()->start(true, false);
}

void CameraMasterModule::takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes)
{
    routes.on<CameraRequestCommand>(WireConst::CameraRequest, [this](CentralSeat_VModel *seat, CameraRequestCommand *request) {
        toRequest(seat->row(), seat->column(), request);
    });
}

void CameraMasterModule::toRequest(int row, int column, CameraRequestCommand *request)
{
    if (!request)
        return;
    acceptRequest(row, column, request->head.number, request->port, [request](MonitorSeatStream *watched, quint32 id) {
        MonitorCamera_VModel *tile = cameraTile(watched->tile());
        emit tile->cameraOpened();
        tile->setMonitor(id, int(request->cameraIndex) - 1, request->cameraPosition);
        qDebug() << "Camera newSsrc" << id;
    });
}

void CameraMasterModule::querySeat(CentralSeat_VModel *seat)
{
    MonitorCamera_VModel *tile = seat ? seat->monitorCamera() : nullptr;
    if (!tile || !tile->cameraQueryCompleted())
        return;
    const int number = tile->cameraQueryNumber() == std::numeric_limits<int>::max() ? 1 : tile->cameraQueryNumber() + 1;
    tile->setCameraQueryNumber(number);
    tile->setCameraQueryCompleted(false);
    auto *command = new BasicCommand;
    command->head.type = WireConst::CameraQuery;
    command->head.number = quint32(number);
    if (!command->write()) {
        delete command;
        return;
    }
    seat->state().post(command);
}

void CameraMasterModule::query(int row, int column)
{
    querySeat(roster()->seatAt(row, column));
}

void CameraMasterModule::queryChecked()
{
    for (CentralSeat_VModel *seat : roster()->seatList()) {
        if (seat->selected())
            querySeat(seat);
    }
}

void CameraMasterModule::query2()
{
    bool any = false;
    for (CentralSeat_VModel *seat : roster()->seatList())
        any = any || seat->selected();
    for (CentralSeat_VModel *seat : roster()->seatList()) {
        if (!any || seat->selected())
            querySeat(seat);
    }
}
