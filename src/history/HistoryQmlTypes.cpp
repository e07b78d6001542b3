#include "history/HistoryQmlTypes.h"

#include "history/LogBegin.h"
#include "history/LogEnd.h"
#include "history/LogItem.h"
#include "history/LogMember.h"
#include "history/LogResponder.h"
#include "history/LogResponderActivity.h"
#include "history/LogResponderActivitySubmit.h"
#include "history/LogSignIn.h"
#include "history/LogSignInActivity.h"
#include "history/LogSignInActivitySubmit.h"
#include "history/LogTeam.h"
#include "history/LogTrueOrFalse.h"
#include "history/LogTrueOrFalseActivity.h"
#include "history/LogTrueOrFalseActivitySubmit.h"
#include "history/LogVote.h"
#include "history/LogVoteActivity.h"
#include "history/LogVoteActivityOption.h"
#include "history/LogVoteActivitySubmit.h"
#include "history/LogVoteOption.h"

#include <QQmlEngine>

namespace {

template<typename T>
void registerOwnModule(const char *name)
{
    qmlRegisterType<T>(name, 1, 0, name);
}

} // namespace

void registerHistoryQmlTypes()
{
    registerOwnModule<LogBegin>("LogBegin");
    registerOwnModule<LogEnd>("LogEnd");
    registerOwnModule<LogItem>("LogItem");
    registerOwnModule<LogTeam>("LogTeam");
    registerOwnModule<LogMember>("LogMember");
    registerOwnModule<LogResponder>("LogResponder");
    registerOwnModule<LogResponderActivity>("LogResponderActivity");
    registerOwnModule<LogResponderActivitySubmit>("LogResponderActivitySubmit");
    registerOwnModule<LogSignIn>("LogSignIn");
    registerOwnModule<LogSignInActivity>("LogSignInActivity");
    registerOwnModule<LogSignInActivitySubmit>("LogSignInActivitySubmit");
    registerOwnModule<LogTrueOrFalseActivitySubmit>("LogTrueOrFalseActivitySubmit");
    registerOwnModule<LogTrueOrFalse>("LogTrueOrFalse");
    registerOwnModule<LogTrueOrFalseActivity>("LogTrueOrFalseActivity");
    registerOwnModule<LogVote>("LogVote");
    registerOwnModule<LogVoteActivity>("LogVoteActivity");
    registerOwnModule<LogVoteActivityOption>("LogVoteActivityOption");
    registerOwnModule<LogVoteActivitySubmit>("LogVoteActivitySubmit");
    registerOwnModule<LogVoteOption>("LogVoteOption");
}
