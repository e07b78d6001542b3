#pragma once

#include "core/BaseDBModel.h"

// One voting seat of a vote run; choiceBuffer holds option c in bit 31 - c.
class LogVoteActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
    Q_PROPERTY(int choiceBuffer READ choiceBuffer WRITE setChoiceBuffer NOTIFY choiceBufferChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(qlonglong answerTime READ answerTime WRITE setAnswerTime NOTIFY answerTimeChanged)
public:
    explicit LogVoteActivitySubmit(QObject *parent = nullptr);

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
    int choiceBuffer() const { return m_choiceBuffer; }
    void setChoiceBuffer(int choiceBuffer);
    int rank() const { return m_rank; }
    void setRank(int rank);
    qlonglong answerTime() const { return m_answerTime; }
    void setAnswerTime(qlonglong answerTime);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void rowChanged();
    void columnChanged();
    void choiceBufferChanged();
    void rankChanged();
    void answerTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_row = 0;
    int m_column = 0;
    int m_choiceBuffer = 0;
    int m_rank = 0;
    qlonglong m_answerTime = 0;
};
