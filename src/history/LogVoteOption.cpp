#include "history/LogVoteOption.h"

LogVoteOption::LogVoteOption(QObject *parent) : BaseDBModel(parent) {}
