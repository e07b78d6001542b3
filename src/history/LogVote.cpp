#include "history/LogVote.h"

LogVote::LogVote(QObject *parent) : BaseDBModel(parent) {}
