#pragma once

// The central dispatch tick as the link worker sees it (implemented by the central session
// service).
class ISeatDispatch
{
public:
    // Runs the tick at once in the calling thread (the GUI thread).
    virtual void dispatch() = 0;
    // Asks for a tick soon; callable from any thread, coalesced until the tick runs.
    virtual void instruct() = 0;

protected:
    ~ISeatDispatch() = default;
};
