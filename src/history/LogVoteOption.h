#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One option of a seat's vote as it was shown to the seat.
class LogVoteOption : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(int choiceIndex READ choiceIndex WRITE setChoiceIndex NOTIFY choiceIndexChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool isRight READ isRight WRITE setIsRight NOTIFY isRightChanged)
public:
    explicit LogVoteOption(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int round() const { return m_round; }
    void setRound(int round);
    int choiceIndex() const { return m_choiceIndex; }
    void setChoiceIndex(int choiceIndex);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    bool isRight() const { return m_isRight; }
    void setIsRight(bool isRight);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void roundChanged();
    void choiceIndexChanged();
    void contentChanged();
    void checkedChanged();
    void isRightChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    int m_choiceIndex = 0;
    QString m_content;
    bool m_checked = false;
    bool m_isRight = false;
};
