#pragma once

#include "core/BaseDBModel.h"

// The End entry's detail: files collected during the session and the session length in ms.
class LogEnd : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int collectedCount READ collectedCount WRITE setCollectedCount NOTIFY collectedCountChanged)
    Q_PROPERTY(qlonglong duration READ duration WRITE setDuration NOTIFY durationChanged)
public:
    explicit LogEnd(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int collectedCount() const { return m_collectedCount; }
    void setCollectedCount(int collectedCount);
    qlonglong duration() const { return m_duration; }
    void setDuration(qlonglong duration);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void collectedCountChanged();
    void durationChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_collectedCount = 0;
    qlonglong m_duration = 0;
};
