#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One option of a vote run with the number of seats that chose it.
class LogVoteActivityOption : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int choiceIndex READ choiceIndex WRITE setChoiceIndex NOTIFY choiceIndexChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool isRight READ isRight WRITE setIsRight NOTIFY isRightChanged)
    Q_PROPERTY(int choiceCount READ choiceCount WRITE setChoiceCount NOTIFY choiceCountChanged)
public:
    explicit LogVoteActivityOption(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int choiceIndex() const { return m_choiceIndex; }
    void setChoiceIndex(int choiceIndex);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    bool isRight() const { return m_isRight; }
    void setIsRight(bool isRight);
    int choiceCount() const { return m_choiceCount; }
    void setChoiceCount(int choiceCount);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void choiceIndexChanged();
    void contentChanged();
    void isRightChanged();
    void choiceCountChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_choiceIndex = 0;
    QString m_content;
    bool m_isRight = false;
    int m_choiceCount = 0;
};
