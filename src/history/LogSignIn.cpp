#include "history/LogSignIn.h"

LogSignIn::LogSignIn(QObject *parent) : BaseDBModel(parent) {}
