#include "history/LogSignInActivitySubmit.h"

LogSignInActivitySubmit::LogSignInActivitySubmit(QObject *parent) : BaseDBModel(parent) {}
