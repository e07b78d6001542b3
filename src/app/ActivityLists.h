#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "classroom/seat/ISeatActivity.h"

#include <vector>

// The activities each end's session gets, written once: the program adds these lists
// (AppComposition), and the session tests build their sessions from the same lists over their own
// modules, named as the program names them. A module added here is in the tests' sessions too, and
// a test rig that lacks it does not build.
namespace ActivityLists {

// The class session's, in the order a session's end stops them.
template<typename Modules>
std::vector<ISessionActivity *> central(Modules &m)
{
    return {&m.vote,         &m.responder, &m.trueOrFalse, &m.monitor,      &m.videoLive,
            &m.shareCamera,  &m.shareDesktop, &m.camera,   &m.distribution, &m.signIn};
}

// The seat session's, in the order the end of a login stops them. Where two take one code, the one
// added later sees it first: the share's presenter before the desktop monitor, the camera and the
// live video; the desktop monitor's key frame before the camera's.
template<typename Modules>
std::vector<ISeatActivity *> seat(Modules &m)
{
    return {&m.apply,           &m.signIn,        &m.responder,     &m.receive,
            &m.videoSyncRoutes, &m.vote,          &m.trueOrFalse,   &m.cameraRoutes,
            &m.monitorRoutes,   &m.videoLiveRoutes, &m.shareRoutes, &m.rcmd};
}

} // namespace ActivityLists
