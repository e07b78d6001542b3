#include "history/LogTrueOrFalse.h"

LogTrueOrFalse::LogTrueOrFalse(QObject *parent) : BaseDBModel(parent) {}
