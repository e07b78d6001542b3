#pragma once

class CameraRequestCommand;

// The central's camera monitoring, as the class session reaches it: the dispatch tick hands it
// every command 176 (a watched seat's camera stream is ready) and the session's end stops it. The
// module lives in the streaming library, which the session does not depend on.
class ICameraMaster
{
public:
    virtual void toRequest(int row, int column, CameraRequestCommand *request) = 0;
    virtual void stop() = 0;

protected:
    ~ICameraMaster() = default;
};
