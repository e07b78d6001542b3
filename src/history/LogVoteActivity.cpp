#include "history/LogVoteActivity.h"

LogVoteActivity::LogVoteActivity(QObject *parent) : BaseDBModel(parent) {}
