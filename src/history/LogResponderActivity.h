#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// A responder run on the central; random is 1 in random mode, 0 otherwise, -1 when not set.
class LogResponderActivity : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(int random READ random WRITE setRandom NOTIFY randomChanged)
    Q_PROPERTY(qlonglong activateTime READ activateTime WRITE setActivateTime NOTIFY activateTimeChanged)
    Q_PROPERTY(qlonglong beginTime READ beginTime WRITE setBeginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(qlonglong endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
public:
    explicit LogResponderActivity(QObject *parent = nullptr);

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
    int random() const { return m_random; }
    void setRandom(int random);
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
    void randomChanged();
    void activateTimeChanged();
    void beginTimeChanged();
    void endTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    QString m_content;
    int m_random = -1;
    qlonglong m_activateTime = 0;
    qlonglong m_beginTime = 0;
    qlonglong m_endTime = 0;
};
