#pragma once

#include "core/BaseDBModel.h"

// One answering seat of a true/false run; choice -1 means none.
class LogTrueOrFalseActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY choiceChanged)
    Q_PROPERTY(qlonglong answerTime READ answerTime WRITE setAnswerTime NOTIFY answerTimeChanged)
public:
    explicit LogTrueOrFalseActivitySubmit(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int row() const { return m_row; }
    void setRow(int row);
    int column() const { return m_column; }
    void setColumn(int column);
    int rank() const { return m_rank; }
    void setRank(int rank);
    int choice() const { return m_choice; }
    void setChoice(int choice);
    qlonglong answerTime() const { return m_answerTime; }
    void setAnswerTime(qlonglong answerTime);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void rowChanged();
    void columnChanged();
    void rankChanged();
    void choiceChanged();
    void answerTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_row = 0;
    int m_column = 0;
    int m_rank = 0;
    int m_choice = -1;
    qlonglong m_answerTime = 0;
};
