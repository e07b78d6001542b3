#include "history/LogTrueOrFalseActivity.h"

LogTrueOrFalseActivity::LogTrueOrFalseActivity(QObject *parent) : BaseDBModel(parent) {}
