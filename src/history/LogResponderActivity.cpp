#include "history/LogResponderActivity.h"

LogResponderActivity::LogResponderActivity(QObject *parent) : BaseDBModel(parent) {}
