#include "history/LogResponder.h"

LogResponder::LogResponder(QObject *parent) : BaseDBModel(parent) {}
