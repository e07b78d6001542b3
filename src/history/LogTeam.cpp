#include "history/LogTeam.h"

LogTeam::LogTeam(QObject *parent) : BaseDBModel(parent) {}
