#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// A vote run on the central.
class LogVoteActivity : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY topicChanged)
    Q_PROPERTY(int optionCount READ optionCount WRITE setOptionCount NOTIFY optionCountChanged)
    Q_PROPERTY(int minAnswerCount READ minAnswerCount WRITE setMinAnswerCount NOTIFY minAnswerCountChanged)
    Q_PROPERTY(int maxAnswerCount READ maxAnswerCount WRITE setMaxAnswerCount NOTIFY maxAnswerCountChanged)
    Q_PROPERTY(int limitSeconds READ limitSeconds WRITE setLimitSeconds NOTIFY limitSecondsChanged)
    Q_PROPERTY(int costSeconds READ costSeconds WRITE setCostSeconds NOTIFY costSecondsChanged)
    Q_PROPERTY(bool collected READ collected WRITE setCollected NOTIFY collectedChanged)
    Q_PROPERTY(qlonglong activateTime READ activateTime WRITE setActivateTime NOTIFY activateTimeChanged)
    Q_PROPERTY(qlonglong beginTime READ beginTime WRITE setBeginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(qlonglong endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
public:
    explicit LogVoteActivity(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int round() const { return m_round; }
    void setRound(int round);
    QString topic() const { return m_topic; }
    void setTopic(const QString &topic);
    int optionCount() const { return m_optionCount; }
    void setOptionCount(int optionCount);
    int minAnswerCount() const { return m_minAnswerCount; }
    void setMinAnswerCount(int minAnswerCount);
    int maxAnswerCount() const { return m_maxAnswerCount; }
    void setMaxAnswerCount(int maxAnswerCount);
    int limitSeconds() const { return m_limitSeconds; }
    void setLimitSeconds(int limitSeconds);
    int costSeconds() const { return m_costSeconds; }
    void setCostSeconds(int costSeconds);
    bool collected() const { return m_collected; }
    void setCollected(bool collected);
    qlonglong activateTime() const { return m_activateTime; }
    void setActivateTime(qlonglong activateTime);
    qlonglong beginTime() const { return m_beginTime; }
    void setBeginTime(qlonglong beginTime);
    qlonglong endTime() const { return m_endTime; }
    void setEndTime(qlonglong endTime);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void roundChanged();
    void topicChanged();
    void optionCountChanged();
    void minAnswerCountChanged();
    void maxAnswerCountChanged();
    void limitSecondsChanged();
    void costSecondsChanged();
    void collectedChanged();
    void activateTimeChanged();
    void beginTimeChanged();
    void endTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    QString m_topic;
    int m_optionCount = 0;
    int m_minAnswerCount = 0;
    int m_maxAnswerCount = 0;
    int m_limitSeconds = 0;
    int m_costSeconds = 0;
    bool m_collected = false;
    qlonglong m_activateTime = 0;
    qlonglong m_beginTime = 0;
    qlonglong m_endTime = 0;
};
