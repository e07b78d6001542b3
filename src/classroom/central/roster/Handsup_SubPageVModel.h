#pragma once

#include "classroom/central/roster/SeatDialogBase.h"

// The hands-up dialog of one seat: its log of raised hands and the teacher's "hand down".
class Handsup_SubPageVModel : public SeatDialogBase
{
    Q_OBJECT
public:
    explicit Handsup_SubPageVModel(QObject *parent = nullptr) : SeatDialogBase(parent) {}

    // Clears the open hand and tells the seat (code 32 with the request's number).
    Q_INVOKABLE void clearActiveHandsUp();
};
