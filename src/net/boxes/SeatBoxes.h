#pragma once

class CallbackCoopName;
class CallbackDirect;
class CallbackSignIn;
class CallbackState;
class CallbackVorelind;
class ContextChannel;

// The six per-seat objects of one seat (owned by its seat tile), as the link worker registers
// them and hands them to the channel that the seat is admitted on.
struct SeatBoxes
{
    ContextChannel *context = nullptr;
    CallbackDirect *direct = nullptr;
    CallbackVorelind *vorelind = nullptr;
    CallbackState *state = nullptr;
    CallbackCoopName *coopName = nullptr;
    CallbackSignIn *signIn = nullptr;

    bool isComplete() const
    {
        return context && direct && vorelind && state && coopName && signIn;
    }
};
