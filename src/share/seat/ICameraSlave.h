#pragma once

#include <QString>
#include <QtGlobal>

class CameraFocusCommand;
class CameraResponseCommand;
class CameraStateCommand;

// The seat's camera sent to the teacher while the central watches it: the camera list asked by
// command 171 and reported with 175 once the central grants a turn (174), the camera opened and
// streamed on a 172 with a camera, launched by 177, focused by 178 and 179, asked for a key frame
// by 104, stopped by a negative state, at logout and at exit, as its routes (CameraSlaveRoutes)
// hand them on; the session's tests hand them a recording sender.
class ICameraSlave
{
public:
    virtual bool started() const = 0;
    // After a login: the seat's address on the control link, which the stream's sender binds to.
    virtual void reset(const QString &localAddress) = 0;
    virtual void queryCameras(quint32 number) = 0;
    virtual void reportCameras() = 0;
    // A 172 with a state other than 0 (0 is the shared-stream presenter's).
    virtual void changeState(CameraStateCommand *state) = 0;
    // `centralAddress`: the control link's peer, where a stream that is not shared goes.
    virtual void launch(CameraResponseCommand *response, const QString &centralAddress) = 0;
    virtual void applyFocus(CameraFocusCommand *focus) = 0;
    virtual void clearFocus() = 0;
    virtual void refreshKeyFrame(quint32 number) = 0;
    virtual void stop() = 0;

protected:
    ~ICameraSlave() = default;
};
