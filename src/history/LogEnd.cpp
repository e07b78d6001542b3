#include "history/LogEnd.h"

LogEnd::LogEnd(QObject *parent) : BaseDBModel(parent) {}
