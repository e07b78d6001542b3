#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// A seat's own true/false answer; -1 marks a choice or a time not known.
class LogTrueOrFalse : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY choiceChanged)
    Q_PROPERTY(int rightChoice READ rightChoice WRITE setRightChoice NOTIFY rightChoiceChanged)
    Q_PROPERTY(int limitSeconds READ limitSeconds WRITE setLimitSeconds NOTIFY limitSecondsChanged)
    Q_PROPERTY(int activeSeconds READ activeSeconds WRITE setActiveSeconds NOTIFY activeSecondsChanged)
    Q_PROPERTY(int submitSeconds READ submitSeconds WRITE setSubmitSeconds NOTIFY submitSecondsChanged)
    Q_PROPERTY(bool isCollected READ isCollected WRITE setIsCollected NOTIFY isCollectedChanged)
public:
    explicit LogTrueOrFalse(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int round() const { return m_round; }
    void setRound(int round);
    int rank() const { return m_rank; }
    void setRank(int rank);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    int choice() const { return m_choice; }
    void setChoice(int choice);
    int rightChoice() const { return m_rightChoice; }
    void setRightChoice(int rightChoice);
    int limitSeconds() const { return m_limitSeconds; }
    void setLimitSeconds(int limitSeconds);
    int activeSeconds() const { return m_activeSeconds; }
    void setActiveSeconds(int activeSeconds);
    int submitSeconds() const { return m_submitSeconds; }
    void setSubmitSeconds(int submitSeconds);
    bool isCollected() const { return m_isCollected; }
    void setIsCollected(bool isCollected);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void roundChanged();
    void rankChanged();
    void contentChanged();
    void choiceChanged();
    void rightChoiceChanged();
    void limitSecondsChanged();
    void activeSecondsChanged();
    void submitSecondsChanged();
    void isCollectedChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    int m_rank = 0;
    QString m_content;
    int m_choice = -1;
    int m_rightChoice = -1;
    int m_limitSeconds = -1;
    int m_activeSeconds = -1;
    int m_submitSeconds = -1;
    bool m_isCollected = false;
};
