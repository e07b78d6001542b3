#include "history/LogResponder.h"

LogResponder::LogResponder(QObject *parent) : BaseDBModel(parent) {}

void LogResponder::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogResponder::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogResponder::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogResponder::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogResponder::setButtonNumber(int buttonNumber)
{
    m_buttonNumber = buttonNumber;
    emit buttonNumberChanged();
}

void LogResponder::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogResponder::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void LogResponder::setResponderTime(qlonglong responderTime)
{
    m_responderTime = responderTime;
    emit responderTimeChanged();
}

void LogResponder::setGrade(int grade)
{
    m_grade = grade;
    emit gradeChanged();
}
