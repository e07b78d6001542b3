#pragma once

#include <QObject>
#include <QString>

class FtpHostWorker;

// Arguments that one page hands to the next, and the flag that keeps a central session and a seat
// login from running at the same time. Every setter emits, changed or not.
class MenuArgPart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 editTeamId READ editTeamId WRITE setEditTeamId NOTIFY editTeamIdChanged)
    Q_PROPERTY(qint64 editSeatId READ editSeatId WRITE setEditSeatId NOTIFY editSeatIdChanged)
    Q_PROPERTY(qint64 editTemplateId READ editTemplateId WRITE setEditTemplateId NOTIFY editTemplateIdChanged)
    Q_PROPERTY(bool logining READ logining WRITE setLogining NOTIFY loginingChanged)
    Q_PROPERTY(qint64 logIdentity READ logIdentity WRITE setLogIdentity NOTIFY logIdentityChanged)
    Q_PROPERTY(qint64 logBatch READ logBatch WRITE setLogBatch NOTIFY logBatchChanged)
    Q_PROPERTY(int logNumber READ logNumber WRITE setLogNumber NOTIFY logNumberChanged)
    Q_PROPERTY(int logType READ logType WRITE setLogType NOTIFY logTypeChanged)
    Q_PROPERTY(QString logImagePath READ logImagePath WRITE setLogImagePath NOTIFY logImagePathChanged)
public:
    static int qmlTypeId;

    // The file host is borrowed; it outlives this object.
    explicit MenuArgPart(FtpHostWorker *ftpHost, QObject *parent = nullptr);

    qint64 editTeamId() const { return m_editTeamId; }
    void setEditTeamId(qint64 value);
    qint64 editSeatId() const { return m_editSeatId; }
    void setEditSeatId(qint64 value);
    qint64 editTemplateId() const { return m_editTemplateId; }
    void setEditTemplateId(qint64 value);
    bool logining() const { return m_logining; }
    void setLogining(bool value);
    qint64 logIdentity() const { return m_logIdentity; }
    void setLogIdentity(qint64 value);
    qint64 logBatch() const { return m_logBatch; }
    void setLogBatch(qint64 value);
    int logNumber() const { return m_logNumber; }
    void setLogNumber(int value);
    int logType() const { return m_logType; }
    void setLogType(int value);
    QString logImagePath() const { return m_logImagePath; }
    void setLogImagePath(const QString &value);

    FtpHostWorker *ftpHost() const { return m_ftpHost; }

signals:
    void editTeamIdChanged();
    void editSeatIdChanged();
    void editTemplateIdChanged();
    void loginingChanged();
    void logIdentityChanged();
    void logBatchChanged();
    void logNumberChanged();
    void logTypeChanged();
    void logImagePathChanged();

private:
    qint64 m_editTeamId = 0;
    qint64 m_editSeatId = 0;
    qint64 m_editTemplateId = 0;
    bool m_logining = false;
    qint64 m_logIdentity = 0;
    qint64 m_logBatch = 0;
    int m_logNumber = 0;
    int m_logType = 0;
    QString m_logImagePath;
    FtpHostWorker *m_ftpHost;
};
