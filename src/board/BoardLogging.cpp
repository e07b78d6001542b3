#include "board/BoardLogging.h"

Q_LOGGING_CATEGORY(lcBoard, "kestranel.board", QtInfoMsg)
