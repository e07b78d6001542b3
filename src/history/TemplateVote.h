#pragma once

#include "core/BaseDBModel.h"

// The vote settings of a vote template.
class TemplateVote : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong templateId READ templateId WRITE setTemplateId NOTIFY templateIdChanged)
    Q_PROPERTY(int optionCount READ optionCount WRITE setOptionCount NOTIFY optionCountChanged)
    Q_PROPERTY(int minAnswerCount READ minAnswerCount WRITE setMinAnswerCount NOTIFY minAnswerCountChanged)
    Q_PROPERTY(int maxAnswerCount READ maxAnswerCount WRITE setMaxAnswerCount NOTIFY maxAnswerCountChanged)
public:
    explicit TemplateVote(QObject *parent = nullptr);

    qlonglong templateId() const { return m_templateId; }
    void setTemplateId(qlonglong templateId);
    int optionCount() const { return m_optionCount; }
    void setOptionCount(int optionCount);
    int minAnswerCount() const { return m_minAnswerCount; }
    void setMinAnswerCount(int minAnswerCount);
    int maxAnswerCount() const { return m_maxAnswerCount; }
    void setMaxAnswerCount(int maxAnswerCount);

signals:
    void templateIdChanged();
    void optionCountChanged();
    void minAnswerCountChanged();
    void maxAnswerCountChanged();

private:
    qlonglong m_templateId = 0;
    int m_optionCount = 0;
    int m_minAnswerCount = 0;
    int m_maxAnswerCount = 0;
};
