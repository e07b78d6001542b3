#include "history/TemplateVote.h"

TemplateVote::TemplateVote(QObject *parent) : BaseDBModel(parent) {}

void TemplateVote::setTemplateId(qlonglong templateId)
{
    m_templateId = templateId;
    emit templateIdChanged();
}

void TemplateVote::setOptionCount(int optionCount)
{
    m_optionCount = optionCount;
    emit optionCountChanged();
}

void TemplateVote::setMinAnswerCount(int minAnswerCount)
{
    m_minAnswerCount = minAnswerCount;
    emit minAnswerCountChanged();
}

void TemplateVote::setMaxAnswerCount(int maxAnswerCount)
{
    m_maxAnswerCount = maxAnswerCount;
    emit maxAnswerCountChanged();
}
