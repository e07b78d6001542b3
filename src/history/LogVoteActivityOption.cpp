#include "history/LogVoteActivityOption.h"

LogVoteActivityOption::LogVoteActivityOption(QObject *parent) : BaseDBModel(parent) {}
