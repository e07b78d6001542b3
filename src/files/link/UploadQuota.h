#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <mutex>

// What uploads may take of the host's disk in one session: every seat (or, for uploads into the
// published folder, every address) at most its quota, and all of them together never more than
// the free space less a reserve, the floor uploads never take the disk below, however many
// addresses send. An upload takes room for what it still has to send before it starts, and
// settles when it ends: what it wrote is charged, the rest given back. Safe from any thread.
class UploadQuota
{
public:
    static constexpr qint64 DefaultPerSeat = qint64(1) << 30;   // a class's homework
    static constexpr qint64 DefaultReserve = qint64(256) << 20; // left free for the system

    // The bytes free to the program on the disk that holds a folder; negative when not known.
    using FreeSpaceProbe = std::function<qint64(const QString &folder)>;

    void setLimits(qint64 perSeat, qint64 reserve);
    // The system's own figure unless a test sets another; before uploads begin.
    void setFreeSpaceProbe(FreeSpaceProbe probe);
    qint64 freeBytes(const QString &folder) const;
    // A new session: nothing is charged any more.
    void reset();

    // Whether `bytes` more would still leave the reserve free beside what running uploads
    // reserved, with `freeBytes` free (negative: not known, always true). Takes no room.
    bool fitsAboveReserve(qint64 bytes, qint64 freeBytes) const;
    // Room for `bytes` more of `key`'s uploads with `freeBytes` free on the disk (negative: not
    // known, only the quota counts); false when either has no room.
    bool reserve(const QString &key, qint64 bytes, qint64 freeBytes);
    // An upload that reserved `reserved` bytes ended having written `written` of them.
    void settle(const QString &key, qint64 reserved, qint64 written);

    // Charged and reserved bytes of a key.
    qint64 used(const QString &key) const;

private:
    struct Account
    {
        qint64 charged = 0;
        qint64 reserved = 0;
    };

    mutable std::mutex m_mutex; // guards every field below
    FreeSpaceProbe m_probe;
    qint64 m_perSeat = DefaultPerSeat;
    qint64 m_reserve = DefaultReserve;
    qint64 m_reservedTotal = 0;
    std::map<QString, Account> m_accounts;
};
