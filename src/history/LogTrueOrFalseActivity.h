#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// A true/false run on the central; answer -1 means no right answer was set.
class LogTrueOrFalseActivity : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(int limitSeconds READ limitSeconds WRITE setLimitSeconds NOTIFY limitSecondsChanged)
    Q_PROPERTY(int costSeconds READ costSeconds WRITE setCostSeconds NOTIFY costSecondsChanged)
    Q_PROPERTY(bool collected READ collected WRITE setCollected NOTIFY collectedChanged)
    Q_PROPERTY(int answer READ answer WRITE setAnswer NOTIFY answerChanged)
    Q_PROPERTY(int trueChoiceCount READ trueChoiceCount WRITE setTrueChoiceCount NOTIFY trueChoiceCountChanged)
    Q_PROPERTY(int falseChoiceCount READ falseChoiceCount WRITE setFalseChoiceCount NOTIFY falseChoiceCountChanged)
    Q_PROPERTY(qlonglong activateTime READ activateTime WRITE setActivateTime NOTIFY activateTimeChanged)
    Q_PROPERTY(qlonglong beginTime READ beginTime WRITE setBeginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(qlonglong endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
public:
    explicit LogTrueOrFalseActivity(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int round() const { return m_round; }
    void setRound(int round);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    int limitSeconds() const { return m_limitSeconds; }
    void setLimitSeconds(int limitSeconds);
    int costSeconds() const { return m_costSeconds; }
    void setCostSeconds(int costSeconds);
    bool collected() const { return m_collected; }
    void setCollected(bool collected);
    int answer() const { return m_answer; }
    void setAnswer(int answer);
    int trueChoiceCount() const { return m_trueChoiceCount; }
    void setTrueChoiceCount(int trueChoiceCount);
    int falseChoiceCount() const { return m_falseChoiceCount; }
    void setFalseChoiceCount(int falseChoiceCount);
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
    void contentChanged();
    void limitSecondsChanged();
    void costSecondsChanged();
    void collectedChanged();
    void answerChanged();
    void trueChoiceCountChanged();
    void falseChoiceCountChanged();
    void activateTimeChanged();
    void beginTimeChanged();
    void endTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    QString m_content;
    int m_limitSeconds = 0;
    int m_costSeconds = 0;
    bool m_collected = false;
    int m_answer = -1;
    int m_trueChoiceCount = 0;
    int m_falseChoiceCount = 0;
    qlonglong m_activateTime = 0;
    qlonglong m_beginTime = 0;
    qlonglong m_endTime = 0;
};
