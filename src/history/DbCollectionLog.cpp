#include "history/DbCollectionLog.h"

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
#include "history/TemplateItem.h"
#include "history/TemplateVote.h"
#include "history/TemplateVoteOption.h"

DbCollectionLog::~DbCollectionLog()
{
    clearModels();
}

void DbCollectionLog::createModels()
{
    m_models << new LogBegin << new LogEnd << new LogItem << new LogTeam << new LogMember << new LogResponder
             << new LogResponderActivity << new LogResponderActivitySubmit << new LogSignIn << new LogSignInActivity
             << new LogSignInActivitySubmit << new LogTrueOrFalseActivitySubmit << new LogTrueOrFalse
             << new LogTrueOrFalseActivity << new LogVote << new LogVoteActivity << new LogVoteActivityOption
             << new LogVoteActivitySubmit << new LogVoteOption << new TemplateItem << new TemplateVote
             << new TemplateVoteOption;
}

void DbCollectionLog::clearModels()
{
    qDeleteAll(m_models);
    m_models.clear();
}
