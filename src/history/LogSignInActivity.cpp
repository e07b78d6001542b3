#include "history/LogSignInActivity.h"

LogSignInActivity::LogSignInActivity(QObject *parent) : BaseDBModel(parent) {}
