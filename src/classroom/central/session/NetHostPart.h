#pragma once

#include "classroom/central/session/SeatFileCache.h"
#include "net/discovery/IDnsHost.h"
#include "net/link/ISeatFile.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

class IFileHostClaim;
class NetCardIp_VModel;
class QThread;
class SeatHostWorker;

// The central's network part: lists the usable IPv4 adapters on a worker thread and keeps the
// teacher's choice; tells the announcer the session's host facts; stores each announced seat
// chart as a file that seats download (named by its content key, with a History row of type 5)
// and answers the login's question which revision a seat-chart key names.
class NetHostPart : public QObject, public IDnsHost, public ISeatFile
{
    Q_OBJECT
    Q_PROPERTY(QVariantList netCards READ netCards NOTIFY netCardsChanged)
    Q_PROPERTY(int netCardNumber READ netCardNumber NOTIFY netCardNumberChanged)
    Q_PROPERTY(bool netCardQuerying READ netCardQuerying NOTIFY netCardQueryingChanged)
public:
    static int qmlTypeId;
    static constexpr int HistoryTypeSeatFile = 5;

    // How long session start waits for running transfers of the stored charts, in steps of 10 ms.
    static constexpr int ReleaseWaitMs = 3000;
    static constexpr int WaitStepMs = 10;

    // The file host is borrowed and may be null (no file service); the port source tells its
    // listening port (0 when not listening).
    NetHostPart(IFileHostClaim *fileHost, std::function<quint16()> filePort, SeatHostWorker *seatHost,
                QObject *parent = nullptr);
    ~NetHostPart() override;

    // Set-up, before use: the file host's folder (default the storage's "FtpServer"), the
    // database (default the storage's), the sysfs root of the adapter facts, the cache clock.
    void setRootFolder(const QString &folder) { m_root = folder; }
    QString rootFolder() const;
    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setSysfsRoot(const QString &root) { m_sysfsRoot = root; }
    SeatFileCache &cache() { return *m_cache; }
    void setCacheClock(SeatFileCache::Clock clock);
    void setFilePortSource(std::function<quint16()> filePort) { m_filePort = std::move(filePort); }
    // One step of the wait for running transfers (a 10 ms sleep by default); tests step it themselves.
    void setWaitStep(std::function<void()> step) { m_waitStep = std::move(step); }

    QVariantList netCards() const;
    QList<NetCardIp_VModel *> netCardList() const { return m_netCards; }
    int netCardNumber() const { return m_netCardNumber; }
    bool netCardQuerying() const { return m_querying.load(); }
    NetCardIp_VModel *selectedNetCard() const;

    Q_INVOKABLE void beginNetCardQuery();
    Q_INVOKABLE void endNetCardQuery();
    Q_INVOKABLE void selectNetCard(int index);

    // Session start and end (GUI thread).
    void start();
    void stop();

    quint16 dnsFilePort() override;
    void dnsFillSeats(DnsSeatInfo &info) override;
    QString dnsNetCardAddress() override;
    quint16 dnsSeatPort() override;
    bool dnsPasswordRequired() override;
    void dnsStoreSeatFile(const QByteArray &blob, int revision, DnsSeatInfo &info) override;

    int fileOfIdentity(const QString &key) override;

    // The folder of the stored seat charts.
    QString teamFolder() const;

public slots:
    void onNetCardQueryFinished();

signals:
    void netCardsChanged();
    void netCardNumberChanged();
    void netCardQueryingChanged();

private:
    void scan();
    void dropFromFileHost();
    // Writes the chart file unless its sidecar says it is complete; false when it could not.
    bool writeSeatFile(const QString &name, const QByteArray &blob, const unsigned char md5[16],
                       const unsigned char sha256[32]);
    void saveHistory(const QString &name, int revision);

    IFileHostClaim *m_fileHost;
    std::function<quint16()> m_filePort;
    std::function<void()> m_waitStep;
    SeatHostWorker *m_seatHost;
    std::unique_ptr<SeatFileCache> m_cache;
    QList<NetCardIp_VModel *> m_netCards;
    int m_netCardNumber = 0;
    // Set by the GUI thread, read by the scan thread as its keep-going flag.
    std::atomic<bool> m_querying{false};
    // Written only by the scan thread while it runs; the GUI thread takes it after the join.
    QList<NetCardIp_VModel *> m_scanResult;
    QThread *m_scanThread = nullptr;
    QString m_root;
    QString m_sysfsRoot = QStringLiteral("/sys");
    QSqlDatabase m_db;
};
