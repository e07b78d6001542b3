#include "history/TemplateVoteOption.h"

TemplateVoteOption::TemplateVoteOption(QObject *parent) : BaseDBModel(parent) {}

void TemplateVoteOption::setTemplateId(qlonglong templateId)
{
    m_templateId = templateId;
    emit templateIdChanged();
}

void TemplateVoteOption::setChoiceIndex(int choiceIndex)
{
    m_choiceIndex = choiceIndex;
    emit choiceIndexChanged();
}

void TemplateVoteOption::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}
