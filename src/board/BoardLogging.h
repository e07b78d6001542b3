#pragma once

#include <QLoggingCategory>

// The whiteboard's tracing of loads, gestures and screen tools: off unless asked for, e.g.
// QT_LOGGING_RULES="kestranel.board.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcBoard)
