#pragma once

#include "classroom/seat/standin/FileStockManager.h"
#include "classroom/seat/standin/StandInCalls.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class DistributeAskCommand;

// Stand-in for the seat's multicast file receiver: records what the session hands it.
class FileReceiveHelper : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void ChangeStage(int stage, quint32 number, int count) { note(QStringLiteral("ChangeStage %1 %2 %3").arg(stage).arg(number).arg(count)); }
    void AppendFile(quint32 number, quint32 fileId, quint64 size, const QByteArray &hashes, const QString &fileName)
    {
        note(QStringLiteral("AppendFile %1 %2 %3 %4 %5").arg(number).arg(fileId).arg(size).arg(hashes.size()).arg(fileName));
    }
    void AnswerAsk(DistributeAskCommand *) { note(QStringLiteral("AnswerAsk")); }
    void AssignPeer(quint32 value, const QString &address, quint16 port)
    {
        note(QStringLiteral("AssignPeer %1 %2 %3").arg(value).arg(address).arg(port));
    }
    void setMulticastAddress(const QString &text) { note(QStringLiteral("setMulticastAddress ") + text); }
    void setFolder(const QString &name) { note(QStringLiteral("setFolder ") + name); }
    // The files being received and those whose storage failed.
    FileStockManager &receivingStock() { return receiving; }
    FileStockManager &failedStock() { return failed; }

signals:
    void staged();
    void fileProgress(uint identity, uint packetCount, qlonglong currentSize);

public:
    quint16 compensationPort() const { return port; }
    quint16 port = 0;

private:
    FileStockManager receiving;
    FileStockManager failed;
};
