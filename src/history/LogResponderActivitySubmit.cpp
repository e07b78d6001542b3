#include "history/LogResponderActivitySubmit.h"

LogResponderActivitySubmit::LogResponderActivitySubmit(QObject *parent) : BaseDBModel(parent) {}
