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
#include "history/Record_PageVModel.h"
#include "history/Record_PageItem.h"
#include "history/RecordBegin_SubPageVModel.h"
#include "history/RecordEnd_SubPageVModel.h"
#include "history/RecordResponderActivity_SubPageVModel.h"
#include "history/RecordSignInActivity_SubPageVModel.h"
#include "history/RecordVoteActivity_SubPageVModel.h"
#include "history/RecordTrueOfFalseActivity_SubPageVModel.h"
#include "history/RecordSignIn_SubPageVModel.h"
#include "history/RecordResponder_SubPageVModel.h"
#include "history/RecordVote_SubPageVModel.h"
#include "history/RecordTrueOfFalse_SubPageVModel.h"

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
    registerOwnModule<Record_PageVModel>("Record_PageVModel");
    registerOwnModule<Record_PageItem>("Record_PageItem");
    registerOwnModule<RecordBegin_SubPageVModel>("RecordBegin_SubPageVModel");
    registerOwnModule<RecordEnd_SubPageVModel>("RecordEnd_SubPageVModel");
    registerOwnModule<RecordResponderActivity_SubPageVModel>("RecordResponderActivity_SubPageVModel");
    registerOwnModule<RecordSignInActivity_SubPageVModel>("RecordSignInActivity_SubPageVModel");
    registerOwnModule<RecordVoteActivity_SubPageVModel>("RecordVoteActivity_SubPageVModel");
    registerOwnModule<RecordTrueOfFalseActivity_SubPageVModel>("RecordTrueOfFalseActivity_SubPageVModel");
    registerOwnModule<RecordSignIn_SubPageVModel>("RecordSignIn_SubPageVModel");
    registerOwnModule<RecordResponder_SubPageVModel>("RecordResponder_SubPageVModel");
    registerOwnModule<RecordVote_SubPageVModel>("RecordVote_SubPageVModel");
    registerOwnModule<RecordTrueOfFalse_SubPageVModel>("RecordTrueOfFalse_SubPageVModel");
}
