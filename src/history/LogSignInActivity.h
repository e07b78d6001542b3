#pragma once

#include "core/BaseDBModel.h"

// A sign-in run on the central.
class LogSignInActivity : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int signedInCount READ signedInCount WRITE setSignedInCount NOTIFY signedInCountChanged)
    Q_PROPERTY(int totalCount READ totalCount WRITE setTotalCount NOTIFY totalCountChanged)
    Q_PROPERTY(qlonglong beginTime READ beginTime WRITE setBeginTime NOTIFY beginTimeChanged)
    Q_PROPERTY(qlonglong endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
public:
    explicit LogSignInActivity(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int signedInCount() const { return m_signedInCount; }
    void setSignedInCount(int signedInCount);
    int totalCount() const { return m_totalCount; }
    void setTotalCount(int totalCount);
    qlonglong beginTime() const { return m_beginTime; }
    void setBeginTime(qlonglong beginTime);
    qlonglong endTime() const { return m_endTime; }
    void setEndTime(qlonglong endTime);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void signedInCountChanged();
    void totalCountChanged();
    void beginTimeChanged();
    void endTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_signedInCount = 0;
    int m_totalCount = 0;
    qlonglong m_beginTime = 0;
    qlonglong m_endTime = 0;
};
