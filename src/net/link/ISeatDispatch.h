#pragma once

#include "net/link/CommandRoutes.h"

// The central dispatch tick as the link worker sees it (implemented by the central session
// service).
class ISeatDispatch
{
public:
    // Runs the tick at once in the calling thread (the GUI thread).
    virtual void dispatch() = 0;
    // Asks for a tick soon; callable from any thread, coalesced until the tick runs.
    virtual void instruct() = 0;
    // A seat's command was pushed into its inbound ring (any thread, after the push): a tick that
    // sleeps because nothing needs its period wakes for it; one on its period takes it in turn.
    virtual void commandQueued() = 0;
    // The codes the tick routes. The link passes a seat's command on to the tick when this table
    // routes its code and the link's own table does not; read from the channel threads, so it is
    // filled before a session starts.
    virtual const RoutedCodes &tickRoutes() const = 0;

protected:
    ~ISeatDispatch() = default;
};
