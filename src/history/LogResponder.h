#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// A seat's own responder answer; grade -1 means the central gave none.
class LogResponder : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(int buttonNumber READ buttonNumber WRITE setButtonNumber NOTIFY buttonNumberChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(qlonglong responderTime READ responderTime WRITE setResponderTime NOTIFY responderTimeChanged)
    Q_PROPERTY(int grade READ grade WRITE setGrade NOTIFY gradeChanged)
public:
    explicit LogResponder(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int round() const { return m_round; }
    void setRound(int round);
    int buttonNumber() const { return m_buttonNumber; }
    void setButtonNumber(int buttonNumber);
    int rank() const { return m_rank; }
    void setRank(int rank);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    qlonglong responderTime() const { return m_responderTime; }
    void setResponderTime(qlonglong responderTime);
    int grade() const { return m_grade; }
    void setGrade(int grade);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void roundChanged();
    void buttonNumberChanged();
    void rankChanged();
    void contentChanged();
    void responderTimeChanged();
    void gradeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    int m_buttonNumber = 0;
    int m_rank = 0;
    QString m_content;
    qlonglong m_responderTime = 0;
    int m_grade = -1;
};
