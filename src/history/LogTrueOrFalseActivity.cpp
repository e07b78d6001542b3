#include "history/LogTrueOrFalseActivity.h"

LogTrueOrFalseActivity::LogTrueOrFalseActivity(QObject *parent) : BaseDBModel(parent) {}

void LogTrueOrFalseActivity::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogTrueOrFalseActivity::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogTrueOrFalseActivity::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogTrueOrFalseActivity::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogTrueOrFalseActivity::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void LogTrueOrFalseActivity::setLimitSeconds(int limitSeconds)
{
    m_limitSeconds = limitSeconds;
    emit limitSecondsChanged();
}

void LogTrueOrFalseActivity::setCostSeconds(int costSeconds)
{
    m_costSeconds = costSeconds;
    emit costSecondsChanged();
}

void LogTrueOrFalseActivity::setCollected(bool collected)
{
    m_collected = collected;
    emit collectedChanged();
}

void LogTrueOrFalseActivity::setAnswer(int answer)
{
    m_answer = answer;
    emit answerChanged();
}

void LogTrueOrFalseActivity::setTrueChoiceCount(int trueChoiceCount)
{
    m_trueChoiceCount = trueChoiceCount;
    emit trueChoiceCountChanged();
}

void LogTrueOrFalseActivity::setFalseChoiceCount(int falseChoiceCount)
{
    m_falseChoiceCount = falseChoiceCount;
    emit falseChoiceCountChanged();
}

void LogTrueOrFalseActivity::setActivateTime(qlonglong activateTime)
{
    m_activateTime = activateTime;
    emit activateTimeChanged();
}

void LogTrueOrFalseActivity::setBeginTime(qlonglong beginTime)
{
    m_beginTime = beginTime;
    emit beginTimeChanged();
}

void LogTrueOrFalseActivity::setEndTime(qlonglong endTime)
{
    m_endTime = endTime;
    emit endTimeChanged();
}
