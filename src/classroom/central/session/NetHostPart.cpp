#include "classroom/central/session/NetHostPart.h"

#include "classroom/central/session/NetCardIp_VModel.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/IFileHostClaim.h"
#include "history/ContentKey.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/link/SeatHostWorker.h"
#include "platform/NetAdapterQuery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <cstring>
#include <utility>
#include <vector>

int NetHostPart::qmlTypeId = 0;

namespace {

const QString TeamDirName = QStringLiteral("Team");

// A connection of the calling thread's own to the given database file, removed when done.
class ThreadConnection
{
public:
    ThreadConnection(const char *tag, const QString &path)
        : m_name(QStringLiteral("%1_%2").arg(QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128)))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
    }
    ~ThreadConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

NetHostPart::NetHostPart(IFileHostClaim *fileHost, std::function<quint16()> filePort, SeatHostWorker *seatHost,
                         QObject *parent)
    : QObject(parent),
      m_fileHost(fileHost),
      m_filePort(std::move(filePort)),
      m_seatHost(seatHost),
      m_cache(std::make_unique<SeatFileCache>())
{
}

NetHostPart::~NetHostPart()
{
    endNetCardQuery();
    stop();
    qDeleteAll(m_netCards);
}

void NetHostPart::setCacheClock(SeatFileCache::Clock clock)
{
    m_cache = std::make_unique<SeatFileCache>(std::move(clock));
}

QString NetHostPart::rootFolder() const
{
    return m_root.isEmpty() ? StorageGlobal::instance().collectContent()->ftpServerDir() : m_root;
}

QString NetHostPart::teamFolder() const
{
    return QDir::cleanPath(rootFolder() + QLatin1Char('/') + TeamDirName);
}

// ---- network cards ----

QVariantList NetHostPart::netCards() const
{
    QVariantList list;
    for (NetCardIp_VModel *card : m_netCards)
        list << QVariant::fromValue(card);
    return list;
}

NetCardIp_VModel *NetHostPart::selectedNetCard() const
{
    if (m_netCardNumber <= 0 || m_netCardNumber > m_netCards.size())
        return nullptr;
    return m_netCards.at(m_netCardNumber - 1);
}

void NetHostPart::beginNetCardQuery()
{
    if (m_querying.load() || m_scanThread)
        return;
    m_querying = true;
    emit netCardQueryingChanged();
    qDeleteAll(m_scanResult);
    m_scanResult.clear();
    m_scanThread = QThread::create([this] { scan(); });
    connect(m_scanThread, &QThread::finished, this, &NetHostPart::onNetCardQueryFinished, Qt::QueuedConnection);
    m_scanThread->start();
}

void NetHostPart::scan()
{
    const NetAdapterQuery query(m_sysfsRoot);
    const QMap<int, QString> names = query.adapterNames();
    QSet<QString> virtualNames;
    QSet<QString> usbNames;
    query.classifyAdapters(virtualNames, usbNames);
    QObject *owner = this;
    QList<NetCardIp_VModel *> virtualCards;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!m_querying.load())
            break;
        const auto flags = iface.flags();
        if (!iface.isValid() || iface.type() == QNetworkInterface::Virtual
            || !flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString adapter = names.value(iface.index());
        const bool isVirtual = virtualNames.contains(adapter);
        const bool isUsb = usbNames.contains(adapter);
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (!m_querying.load())
                break;
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            auto *card = new NetCardIp_VModel;
            card->moveToThread(owner->thread());
            card->setAdaptorIndex(iface.index());
            card->setAdaptorId(adapter);
            card->setIsUsb(isUsb);
            card->setIp(entry.ip().toString());
            card->setMac(iface.hardwareAddress());
            card->setName(iface.name());
            card->setHumanReadableName(iface.humanReadableName());
            card->updateDisplayName();
            (isVirtual ? virtualCards : m_scanResult).append(card);
        }
    }
    m_scanResult.append(virtualCards);
}

void NetHostPart::onNetCardQueryFinished()
{
    if (!m_scanThread)
        return;
    m_scanThread->wait();
    delete m_scanThread;
    m_scanThread = nullptr;
    if (!m_querying.exchange(false)) {
        qDeleteAll(m_scanResult);
        m_scanResult.clear();
        return;
    }
    emit netCardQueryingChanged();
    if (m_scanResult.isEmpty())
        return;
    qDeleteAll(m_netCards);
    m_netCards = m_scanResult;
    m_scanResult.clear();
    emit netCardsChanged();
    m_netCardNumber = 1;
    emit netCardNumberChanged();
}

void NetHostPart::endNetCardQuery()
{
    if (!m_scanThread)
        return;
    if (m_querying.exchange(false))
        emit netCardQueryingChanged();
    disconnect(m_scanThread, &QThread::finished, this, &NetHostPart::onNetCardQueryFinished);
    m_scanThread->wait();
    delete m_scanThread;
    m_scanThread = nullptr;
    qDeleteAll(m_scanResult);
    m_scanResult.clear();
}

void NetHostPart::selectNetCard(int index)
{
    if (index < 0 || index >= m_netCards.size())
        return;
    m_netCardNumber = index + 1;
    emit netCardNumberChanged();
}

// ---- session ----

void NetHostPart::start()
{
    dropFromFileHost();
    m_cache->start();
    HistoryHelper history;
    history.setDatabase(m_db.isValid() ? m_db : StorageGlobal::instance().database());
    history.restoreType(HistoryTypeSeatFile);
}

void NetHostPart::dropFromFileHost()
{
    if (!m_fileHost)
        return;
    const QDir team(teamFolder());
    std::vector<std::pair<QString, HostFileContext::Entry>> claimed;
    for (const QString &name : team.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString path = team.filePath(name);
        HostFileContext::Entry entry;
        if (m_fileHost->acquireFile(path, entry))
            claimed.emplace_back(path, std::move(entry));
    }
    // Counted in steps rather than timed, so that a busy machine does not cut the wait short; a
    // transfer still running after the last step keeps going once its file is released.
    const int steps = ReleaseWaitMs / WaitStepMs;
    for (int step = 0; !claimed.empty(); ++step) {
        for (auto it = claimed.begin(); it != claimed.end();) {
            if (it->second->users.load() == 0 || step >= steps) {
                m_fileHost->releaseFile(it->first);
                it = claimed.erase(it);
            } else {
                ++it;
            }
        }
        if (claimed.empty())
            break;
        if (m_waitStep)
            m_waitStep();
        else
            QThread::msleep(WaitStepMs);
    }
}

void NetHostPart::stop()
{
    m_cache->release();
}

// ---- announcer ----

quint16 NetHostPart::dnsFilePort()
{
    return m_filePort ? m_filePort() : 0;
}

void NetHostPart::dnsFillSeats(DnsSeatInfo &info)
{
    if (m_seatHost)
        m_seatHost->collectSeats(info.occupiedSeats, info.freeSeats);
}

QString NetHostPart::dnsNetCardAddress()
{
    return m_seatHost ? m_seatHost->hostAddress() : QString();
}

quint16 NetHostPart::dnsSeatPort()
{
    return m_seatHost ? m_seatHost->seatPort() : 0;
}

bool NetHostPart::dnsPasswordRequired()
{
    return m_seatHost && m_seatHost->hasPassword();
}

void NetHostPart::dnsStoreSeatFile(const QByteArray &blob, int revision, DnsSeatInfo &info)
{
    unsigned char md5[16];
    unsigned char sha256[32];
    const QString name = ContentKey::of(blob, md5, sha256);
    if (name.isEmpty())
        return;
    std::memcpy(info.seatFileKey, md5, sizeof md5);
    std::memcpy(info.seatFileKey + sizeof md5, sha256, sizeof sha256);
    if (!writeSeatFile(name, blob, md5, sha256))
        return;
    m_cache->put(name, revision);
    saveHistory(name, revision);
}

bool NetHostPart::writeSeatFile(const QString &name, const QByteArray &blob, const unsigned char md5[16],
                                const unsigned char sha256[32])
{
    if (!QDir().mkpath(teamFolder())) {
        qWarning() << "seat file folder failed";
        return false;
    }
    DownloadResumeRecord sidecar(rootFolder(), TeamDirName, name);
    if (sidecar.holdsComplete(quint64(blob.size())))
        return true;
    QFile file(sidecar.dataPath());
    // A file named by its content holds exactly that content, so a longer leftover is cut.
    const bool written = file.open(QIODevice::ReadWrite) && file.write(blob) == blob.size() && file.flush()
                         && file.resize(blob.size());
    file.close();
    if (!written) {
        qWarning() << "write unfinished" << name.left(8);
        return false;
    }
    // A complete sidecar, so that the file host serves the chart to seats.
    sidecar.setHashes(md5, sha256);
    sidecar.totalSize = sidecar.offset = quint64(blob.size());
    if (!sidecar.save()) {
        qWarning() << "sidecar write failed" << name.left(8);
        return false;
    }
    return true;
}

void NetHostPart::saveHistory(const QString &name, int revision)
{
    const bool ownThread = QThread::currentThread() != thread();
    std::unique_ptr<ThreadConnection> own;
    QSqlDatabase db = m_db.isValid() ? m_db : StorageGlobal::instance().database();
    if (ownThread) {
        own = std::make_unique<ThreadConnection>("seatFileStore", db.databaseName());
        db = own->db();
    }
    HistoryDBModel row;
    DbSession session(db);
    // A chart stored again keeps its one row and takes the newer revision.
    const bool known = session.selectOne(row, QStringLiteral(" and type = :type and title = :title and isDeleted = :isDeleted"),
                                         {{QStringLiteral(":type"), HistoryTypeSeatFile},
                                          {QStringLiteral(":title"), name},
                                          {QStringLiteral(":isDeleted"), false}});
    if (!known) {
        row.setId(0);
        row.setType(HistoryTypeSeatFile);
        row.setTitle(name);
    }
    row.setContent(QString::number(revision));
    if (known) {
        if (!session.update(row, {QStringLiteral("content")}))
            qWarning() << "seat file history failed";
        return;
    }
    HistoryHelper history;
    history.setDatabase(db);
    history.save(row);
}

// ---- login lookup ----

int NetHostPart::fileOfIdentity(const QString &key)
{
    int revision = 0;
    if (m_cache->find(key, revision))
        return revision;
    if (!ContentKey::isValid(key))
        return 0;
    const QString path = (m_db.isValid() ? m_db : StorageGlobal::instance().database()).databaseName();
    ThreadConnection connection("fileRead", path);
    HistoryDBModel row;
    DbSession session(connection.db());
    if (session.selectOne(row, QStringLiteral(" and type = :type and title = :title and isDeleted = :isDeleted   LIMIT 1"),
                          {{QStringLiteral(":type"), HistoryTypeSeatFile},
                           {QStringLiteral(":title"), key},
                           {QStringLiteral(":isDeleted"), false}})) {
        revision = row.content().toInt();
        m_cache->put(key, revision);
    }
    return revision;
}
