#pragma once

#include "classroom/central/templates/TemplateEdit_SubPageVModel.h"
#include "history/TemplateVote.h"

#include <QList>
#include <QVariantList>

class TemplateVoteOption;

// The vote template editor (kind 3): besides the common fields, the options and the answer limits.
// In multiple-choice mode the least answers stored are the least index + 1 and the most answers
// the most index + 2; single choice stores 1 and 1.
class VoteEdit_SubPageVModel : public TemplateEdit_SubPageVModel
{
    Q_OBJECT
    Q_PROPERTY(int configOptionCount READ configOptionCount NOTIFY configOptionCountChanged)
    Q_PROPERTY(QVariantList configOptions READ configOptions NOTIFY configOptionsChanged)
    Q_PROPERTY(bool configMultiChoice READ configMultiChoice NOTIFY configMultiChoiceChanged)
    Q_PROPERTY(int configMinChoiceIndex READ configMinChoiceIndex NOTIFY configMinChoiceIndexChanged)
    Q_PROPERTY(int configMinChoiceCount READ configMinChoiceCount NOTIFY configMinChoiceCountChanged)
    Q_PROPERTY(int configMaxChoiceIndex READ configMaxChoiceIndex NOTIFY configMaxChoiceIndexChanged)
    Q_PROPERTY(int configMaxChoiceCount READ configMaxChoiceCount NOTIFY configMaxChoiceCountChanged)
public:
    explicit VoteEdit_SubPageVModel(QObject *parent = nullptr);
    ~VoteEdit_SubPageVModel() override;

    int configOptionCount() const { return m_configOptionCount; }
    QVariantList configOptions() const;
    bool configMultiChoice() const { return m_configMultiChoice; }
    int configMinChoiceIndex() const { return m_configMinChoiceIndex; }
    int configMinChoiceCount() const { return m_configMinChoiceCount; }
    int configMaxChoiceIndex() const { return m_configMaxChoiceIndex; }
    int configMaxChoiceCount() const { return m_configMaxChoiceCount; }
    const QList<TemplateVoteOption *> &options() const { return m_options; }

    void onOpened() override;
    void save() override;

    Q_INVOKABLE void changeOptionCount(int count);
    Q_INVOKABLE void changeMultiChoice(bool flag);
    Q_INVOKABLE void changeMinChoice(int index);
    Q_INVOKABLE void changeMaxChoice(int index);

signals:
    void configOptionCountChanged();
    void configOptionsChanged();
    void configMultiChoiceChanged();
    void configMinChoiceIndexChanged();
    void configMinChoiceCountChanged();
    void configMaxChoiceIndexChanged();
    void configMaxChoiceCountChanged();

private:
    void updateChoiceBounds();
    void setMinChoiceIndex(int index);
    void setMaxChoiceIndex(int index);
    void clearContents();
    void readOptions();

    int m_configOptionCount = 0;
    bool m_configMultiChoice = false;
    int m_configMinChoiceIndex = 0;
    int m_configMinChoiceCount = 0;
    int m_configMaxChoiceIndex = 0;
    int m_configMaxChoiceCount = 0;
    TemplateVote m_vote;
    QList<TemplateVoteOption *> m_options; // owned
};
