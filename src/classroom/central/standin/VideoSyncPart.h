#pragma once

#include "classroom/central/standin/CentralStandInCalls.h"

#include <QList>
#include <QObject>
#include <QString>

class CentralSeat_VModel;
class SeatHostWorker;

// Stand-in for the synchronised video of a distributed file: what the distribution activity asks
// of it, recorded, and the identity of the video it would play (0 while none plays).
class VideoSyncPart : public QObject, public CentralStandInCalls
{
    Q_OBJECT
    Q_PROPERTY(uint identity READ identity NOTIFY identityChanged)
public:
    explicit VideoSyncPart(SeatHostWorker *seatHost = nullptr, QObject *parent = nullptr) : QObject(parent)
    {
        Q_UNUSED(seatHost);
    }

    uint identity() const { return m_identity; }
    Q_INVOKABLE void play() { note(QStringLiteral("play")); }
    Q_INVOKABLE void pause() { note(QStringLiteral("pause")); }
    Q_INVOKABLE void tryMute(bool flag) { note(QStringLiteral("tryMute %1").arg(flag)); }
    Q_INVOKABLE void tryVolume(double volume) { note(QStringLiteral("tryVolume %1").arg(volume)); }
    Q_INVOKABLE void trySeek(qlonglong time) { note(QStringLiteral("trySeek %1").arg(time)); }
    const QList<CentralSeat_VModel *> &seats() const { return m_seats; }

    void open(const QString &path, uint identity, const QList<CentralSeat_VModel *> &seats)
    {
        note(QStringLiteral("open %1 %2 %3").arg(path).arg(identity).arg(seats.size()));
        m_seats = seats;
        m_identity = identity;
        emit identityChanged();
    }
    Q_INVOKABLE void stop()
    {
        note(QStringLiteral("stop"));
        m_seats.clear();
        if (m_identity == 0)
            return;
        m_identity = 0;
        emit identityChanged();
    }

signals:
    void identityChanged();

private:
    uint m_identity = 0;
    QList<CentralSeat_VModel *> m_seats;
};
