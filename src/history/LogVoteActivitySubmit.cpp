#include "history/LogVoteActivitySubmit.h"

LogVoteActivitySubmit::LogVoteActivitySubmit(QObject *parent) : BaseDBModel(parent) {}
