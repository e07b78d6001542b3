#include "share/seat/VideoSyncPresentRoutes.h"

#include "classroom/seat/SeatAgentService.h"
#include "files/receive/FileReceiveHelper.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/IVideoSyncPresent.h"

void VideoSyncPresentRoutes::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<SyncVideoStateCommand>(SyncVideoState, [this](SyncVideoStateCommand *c) { m_player.toState(c); });
    r.ahead<DistributeAttributeCommand>(DistributeAttribute,
                                        [this](DistributeAttributeCommand *file, const CommandRoutes<>::Next &next) {
        // The receiver takes the file first; the player then knows whether it failed.
        next(file);
        m_player.onFileAppended(file->head.number, file->fileId,
                                m_receiver.failedStock().find(file->fileId) != nullptr);
    });
}

void VideoSyncPresentRoutes::loginConfirmed(BasicInt64Command *hostClock)
{
    m_player.onHostClock(hostClock->value);
}

void VideoSyncPresentRoutes::tearDown()
{
    m_player.stop();
}
