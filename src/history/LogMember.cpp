#include "history/LogMember.h"

LogMember::LogMember(QObject *parent) : BaseDBModel(parent) {}
