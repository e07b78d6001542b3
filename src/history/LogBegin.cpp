#include "history/LogBegin.h"

LogBegin::LogBegin(QObject *parent) : BaseDBModel(parent) {}
