#include "classroom/central/session/CentralParts.h"

#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "core/MenuArgPart.h"

#include <QQmlEngine>

namespace {

template<typename T>
T *singleton(QQmlEngine *engine, int typeId)
{
    return engine && typeId > 0 ? engine->singletonInstance<T *>(typeId) : nullptr;
}

} // namespace

SeatHostWorker *CentralParts::seatHost() const
{
    return session ? session->seatHost() : nullptr;
}

bool CentralParts::sessionRunning() const
{
    return session && session->started();
}

CentralParts CentralParts::fromEngine(const QObject *pageModel)
{
    QQmlEngine *engine = qmlEngine(pageModel);
    CentralParts parts;
    parts.session = singleton<SeatDispatchService>(engine, SeatDispatchService::qmlTypeId);
    parts.roster = singleton<MemberPart>(engine, MemberPart::qmlTypeId);
    parts.netHost = singleton<NetHostPart>(engine, NetHostPart::qmlTypeId);
    parts.menuArg = singleton<MenuArgPart>(engine, MenuArgPart::qmlTypeId);
    return parts;
}
