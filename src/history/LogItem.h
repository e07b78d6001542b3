#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One history entry; its detail rows carry the same identity, batch and number.
class LogItem : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(bool cooperation READ cooperation WRITE setCooperation NOTIFY cooperationChanged)
    Q_PROPERTY(int logType READ logType WRITE setLogType NOTIFY logTypeChanged)
    Q_PROPERTY(qlonglong logTime READ logTime WRITE setLogTime NOTIFY logTimeChanged)
    Q_PROPERTY(qlonglong editTime READ editTime WRITE setEditTime NOTIFY editTimeChanged)
    Q_PROPERTY(bool fileExist READ fileExist WRITE setFileExist NOTIFY fileExistChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
public:
    explicit LogItem(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    bool cooperation() const { return m_cooperation; }
    void setCooperation(bool cooperation);
    int logType() const { return m_logType; }
    void setLogType(int logType);
    qlonglong logTime() const { return m_logTime; }
    void setLogTime(qlonglong logTime);
    qlonglong editTime() const { return m_editTime; }
    void setEditTime(qlonglong editTime);
    bool fileExist() const { return m_fileExist; }
    void setFileExist(bool fileExist);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void cooperationChanged();
    void logTypeChanged();
    void logTimeChanged();
    void editTimeChanged();
    void fileExistChanged();
    void fileNameChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    bool m_cooperation = false;
    int m_logType = 0;
    qlonglong m_logTime = 0;
    qlonglong m_editTime = 0;
    bool m_fileExist = false;
    QString m_fileName;
};
