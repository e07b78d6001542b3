#include "history/LogTrueOrFalseActivitySubmit.h"

LogTrueOrFalseActivitySubmit::LogTrueOrFalseActivitySubmit(QObject *parent) : BaseDBModel(parent) {}
