#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One option of a vote template; read in choiceIndex order.
class TemplateVoteOption : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong templateId READ templateId WRITE setTemplateId NOTIFY templateIdChanged)
    Q_PROPERTY(int choiceIndex READ choiceIndex WRITE setChoiceIndex NOTIFY choiceIndexChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
public:
    explicit TemplateVoteOption(QObject *parent = nullptr);

    qlonglong templateId() const { return m_templateId; }
    void setTemplateId(qlonglong templateId);
    int choiceIndex() const { return m_choiceIndex; }
    void setChoiceIndex(int choiceIndex);
    QString content() const { return m_content; }
    void setContent(const QString &content);

signals:
    void templateIdChanged();
    void choiceIndexChanged();
    void contentChanged();

private:
    qlonglong m_templateId = 0;
    int m_choiceIndex = 0;
    QString m_content;
};
