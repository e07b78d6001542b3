#include "classroom/seat/SeatLoginPart.h"

#include "classroom/seat/CoopSeat_VModel.h"
#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/ISeatLoginPage.h"
#include "core/ByteCodec.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/client/FtpDownloadWorker.h"
#include "core/AppConst.h"
#include "core/ConfigHelper.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "history/AnnouncementHelper.h"
#include "history/ContentKey.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"
#include "history/LogGlobal.h"
#include "net/wire/SeatComData.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

namespace {
constexpr qint64 DownloadValue = 30000;
constexpr int AnnouncementLogType = 1;

using LoginKeys = ConfigHelper::LoginInfoTypes;
using AnnouncementKeys = ConfigHelper::AnnouncementInfoTypes;

QString flagText(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

SeatLoginPart::SeatLoginPart(QObject *parent)
    : QObject(parent), m_announcements(std::make_unique<AnnouncementHelper>(AppConst::announcementDirName()))
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(DownloadRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &SeatLoginPart::onDownloadTick);
}

SeatLoginPart::~SeatLoginPart()
{
    stopDownload();
    clearChart();
    qDeleteAll(m_charts);
}

void SeatLoginPart::setStorage(const QString &ftpClientDir, const QSqlDatabase &db, LogGlobal *logGlobal)
{
    m_ftpClientDir = ftpClientDir;
    m_db = db;
    m_dbSet = true;
    m_log = logGlobal;
}

QString SeatLoginPart::ftpClientDir()
{
    if (m_ftpClientDir.isEmpty())
        m_ftpClientDir = StorageGlobal::instance().receiveContent()->ftpClientDir();
    return m_ftpClientDir;
}

LogGlobal &SeatLoginPart::log()
{
    return m_log ? *m_log : LogGlobal::instance();
}

HistoryHelper &SeatLoginPart::history()
{
    if (!m_history) {
        m_history = std::make_unique<HistoryHelper>();
        m_history->setDatabase(m_dbSet ? m_db : StorageGlobal::instance().database());
    }
    return *m_history;
}

// QML writes store and emit without comparing.
void SeatLoginPart::setShowSeat(bool v) { m_showSeat = v; emit showSeatChanged(); }
void SeatLoginPart::setLoginCount(int v) { m_loginCount = v; emit loginCountChanged(); }
void SeatLoginPart::setLoginStatus(int v) { m_loginStatus = v; emit loginStatusChanged(); }
void SeatLoginPart::setLoginConfirmed(bool v) { m_loginConfirmed = v; emit loginConfirmedChanged(); }
void SeatLoginPart::setRow(int v) { m_row = v; emit rowChanged(); }
void SeatLoginPart::setColumn(int v) { m_column = v; emit columnChanged(); }
void SeatLoginPart::setPassword(const QString &v) { m_password = v; emit passwordChanged(); }
void SeatLoginPart::setAnySeat(bool v) { m_anySeat = v; emit anySeatChanged(); }

QVariantList SeatLoginPart::seats() const
{
    QVariantList list;
    for (CoopSeat_VModel *seat : m_seats)
        list << QVariant::fromValue(static_cast<QObject *>(seat));
    return list;
}

QByteArray SeatLoginPart::chartBitmap() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bitmap.data()), ChartBitmapSize);
}

void SeatLoginPart::loadLoginInfo()
{
    auto config = ConfigHelper::of<LoginKeys>();
    m_row = config->read(LoginKeys::Row).toInt();
    m_column = config->read(LoginKeys::Column).toInt();
    const bool any = config->read(LoginKeys::AnySeat).toInt() == 1;
    config->beginEncrypt();
    m_password = config->read(LoginKeys::Password);
    config->endEncrypt();
    m_anySeat = any;
    emit rowChanged();
    emit columnChanged();
    emit passwordChanged();
    emit anySeatChanged();
}

void SeatLoginPart::loadSeatKey()
{
    // The settings file is outside the program's hands; a key that is not a content key is no key.
    m_seatKey = ContentKey::checked(ConfigHelper::of<LoginKeys>()->read(LoginKeys::SeatKey), "stored seat key");
    emit seatKeyChanged();
}

void SeatLoginPart::loadAnnouncementInfo()
{
    auto config = ConfigHelper::of<AnnouncementKeys>();
    m_announcementKey = ContentKey::checked(config->read(AnnouncementKeys::AnnouncementKey), "stored announcement");
    const QString latest = config->read(AnnouncementKeys::AnnouncementLatest);
    m_announcementLatest = !latest.isEmpty() && latest.toInt() == 1;
    emit announcementKeyChanged();
    emit announcementLatestChanged();
}

void SeatLoginPart::saveLoginInfo()
{
    auto config = ConfigHelper::of<LoginKeys>();
    config->write(LoginKeys::Row, QStringLiteral("%1").arg(m_row));
    config->write(LoginKeys::Column, QStringLiteral("%1").arg(m_column));
    config->write(LoginKeys::AnySeat, flagText(m_anySeat));
    config->beginEncrypt();
    config->write(LoginKeys::Password, m_password, true);
    config->endEncrypt();
}

bool SeatLoginPart::loadRememberedCharts()
{
    if (m_chartsLoaded)
        return true;
    m_chartsLoaded = history().loadByType(HistorySeatKeyType, m_charts, true);
    return m_chartsLoaded;
}

void SeatLoginPart::saveSeatKey()
{
    ConfigHelper::of<LoginKeys>()->write(LoginKeys::SeatKey, m_seatKey, true);
    if (m_seatKey.isEmpty() || !loadRememberedCharts())
        return;
    DbSession session(history().database());
    for (int i = 0; i < m_charts.size(); ++i) {
        HistoryDBModel *row = m_charts.at(i);
        if (row->content() != m_seatKey)
            continue;
        m_charts.removeAt(i);
        row->setNumber(m_charts.isEmpty() ? 1 : m_charts.first()->number() + 1);
        session.update(*row, {QStringLiteral("number")});
        m_charts.prepend(row);
        return;
    }
    const qlonglong next = m_charts.isEmpty() ? 1 : m_charts.first()->number() + 1;
    if (m_charts.size() >= RememberedCharts) {
        HistoryDBModel *oldest = m_charts.takeLast();
        oldest->setIsDeleted(true);
        session.update(*oldest, {QStringLiteral("isDeleted")});
        removeChartFiles(oldest->content());
        delete oldest;
    }
    auto *row = new HistoryDBModel;
    row->setType(HistorySeatKeyType);
    row->setFlag(false);
    row->setContent(m_seatKey);
    row->setNumber(next);
    row->setIsDeleted(false);
    history().save(*row);
    m_charts.prepend(row);
}

void SeatLoginPart::removeChartFiles(const QString &key)
{
    if (!ContentKey::isValid(key))
        return;
    DownloadResumeRecord record(ftpClientDir(), AppConst::teamDirName(), key);
    QFile::remove(record.dataPath());
    QFile::remove(record.metaPath());
}

void SeatLoginPart::clearChart()
{
    qDeleteAll(m_seats);
    m_seats.clear();
    m_seatMap.clear();
    m_bitmap.fill(0);
}

bool SeatLoginPart::fitsGrid(int r, int c) const
{
    return m_rowCount >= 1 && m_rowCount <= MaxGridSide && m_columnCount >= 1 && m_columnCount <= MaxGridSide
        && r >= 1 && r <= m_rowCount && c >= 1 && c <= m_columnCount;
}

int SeatLoginPart::chartBit(int r, int c) const
{
    return (r - 1) * m_columnCount + c;
}

void SeatLoginPart::addSeat(int r, int c, const QString &seatName)
{
    auto *seat = new CoopSeat_VModel(r, c, seatName, false, this);
    m_seats.append(seat);
    m_seatMap.insert(SeatPosition(quint8(r), quint8(c)).seatValue(), seat);
}

void SeatLoginPart::setSeatKeyValue(const QString &key)
{
    m_seatKey = key;
    emit seatKeyChanged();
}

bool SeatLoginPart::localFileComplete(const QString &subFolder, const QString &key)
{
    DownloadResumeRecord record(ftpClientDir(), subFolder, key);
    return record.load() && record.isComplete();
}

void SeatLoginPart::loadSeatFile(const QString &requested)
{
    clearChart();
    // The key names a file; only a content key may.
    const QString key = ContentKey::checked(requested, "seat file");
    if (!key.isEmpty() && localFileComplete(AppConst::teamDirName(), key)) {
        DownloadResumeRecord record(ftpClientDir(), AppConst::teamDirName(), key);
        QFile file(record.dataPath());
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.read(WireConst::MaxByteBuffer + 1);
        qDebug() << "seat file size" << bytes.size() << key;
        // The record refuses a grid beyond 10 x 10 and drops seats outside the grid, so no seat
        // can index past the 13-byte bitmap.
        SeatComData chart;
        if (bytes.size() <= WireConst::MaxByteBuffer && chart.fromByteArray(bytes) && chart.gridFits()) {
            m_teamName = chart.teamName.toString();
            m_userName = chart.userName.toString();
            m_rowCount = int(chart.rowCount);
            m_columnCount = int(chart.columnCount);
            m_name.clear();
            emit teamNameChanged();
            emit userNameChanged();
            emit rowCountChanged();
            emit columnCountChanged();
            for (const SeatData &seat : qAsConst(chart.seats)) {
                const int r = int(seat.row);
                const int c = int(seat.column);
                if (!chart.seatFits(seat) || m_seatMap.contains(SeatPosition(quint8(r), quint8(c)).seatValue()))
                    continue;
                const QString seatName = seat.name.toString();
                if (r == m_row && c == m_column)
                    m_name = seatName;
                addSeat(r, c, seatName);
                setBit(m_bitmap.data(), chartBit(r, c), 1);
            }
            emit nameChanged();
        } else {
            qWarning() << "seat file refused";
        }
    }
    emit seatsChanged();
    setSeatKeyValue(key);
}

void SeatLoginPart::setGrid(int rows, int columns)
{
    m_rowCount = rows;
    m_columnCount = columns;
    emit rowCountChanged();
    emit columnCountChanged();
    if (CoopSeat_VModel *seat = m_seatMap.value(SeatPosition(quint8(m_row), quint8(m_column)).seatValue())) {
        m_name = seat->name();
        emit nameChanged();
    }
}

void SeatLoginPart::refreshOccupancy(const DnsParsed_VModel &host)
{
    if (!m_showSeat || host.seatBitmap() != chartBitmap() || m_seatMap.isEmpty()
        || host.rowCount() != m_rowCount || host.columnCount() != m_columnCount)
        return;
    QSet<quint16> online;
    for (const SeatPosition &position : host.occupiedSeats()) {
        if (CoopSeat_VModel *seat = m_seatMap.value(position.seatValue())) {
            online.insert(position.seatValue());
            if (!seat->online())
                seat->setOnline(true);
        }
    }
    for (auto it = m_seatMap.cbegin(); it != m_seatMap.cend(); ++it) {
        if (!online.contains(it.key()) && it.value()->online())
            it.value()->setOnline(false);
    }
}

bool SeatLoginPart::onSeatName(const SeatPosition &position, const QString &seatName, bool flag)
{
    bool seatPosition = false;
    if (position == SeatPosition(0, 0)) {
        m_userName = seatName;
        emit userNameChanged();
    } else if (position == SeatPosition(255, 255)) {
        m_teamName = seatName;
        emit teamNameChanged();
    } else if (!fitsGrid(position.row, position.column)) {
        qWarning() << "seat name outside the grid" << position.row << position.column;
        return false;
    } else {
        seatPosition = true;
        if (CoopSeat_VModel *seat = m_seatMap.value(position.seatValue())) {
            seat->setName(seatName);
        } else {
            addSeat(position.row, position.column, seatName);
            emit seatsChanged();
        }
        if (position.row == m_row && position.column == m_column) {
            m_name = seatName;
            emit nameChanged();
        }
    }
    if (flag)
        writeChart();
    return seatPosition;
}

void SeatLoginPart::writeChart()
{
    SeatComData chart;
    chart.rowCount = quint32(qMax(0, m_rowCount));
    chart.columnCount = quint32(qMax(0, m_columnCount));
    chart.teamName.setText(m_teamName);
    chart.userName.setText(m_userName);
    for (CoopSeat_VModel *seat : qAsConst(m_seatMap))
        chart.seats.append(SeatData(quint32(seat->row()), quint32(seat->column()), seat->name()));
    const QByteArray bytes = chart.toByteArray();
    unsigned char md5[16];
    unsigned char sha256[32];
    const QString key = bytes.isEmpty() ? QString() : ContentKey::of(bytes, md5, sha256);
    if (key.isEmpty()) {
        qWarning() << "seat file not rebuilt";
        return;
    }
    QDir().mkpath(QDir(ftpClientDir()).filePath(AppConst::teamDirName()));
    DownloadResumeRecord record(ftpClientDir(), AppConst::teamDirName(), key);
    record.load();
    if (!record.isComplete()) {
        QFile file(record.dataPath());
        if (file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            file.write(bytes);
            file.flush();
            file.close();
            std::copy(md5, md5 + 16, record.md5.begin());
            std::copy(sha256, sha256 + 32, record.sha256.begin());
            record.totalSize = record.offset = quint64(bytes.size());
            record.save();
        } else {
            qWarning() << "seat file not written";
        }
    }
    record.close();
    setSeatKeyValue(key);
    saveSeatKey();
}

void SeatLoginPart::setAnnouncementKey(const QString &key)
{
    // The key names a file under the client folder; anything but a content key is ignored.
    if (!key.isEmpty() && !ContentKey::isValid(key)) {
        qWarning() << "announcement key refused, length" << key.size();
        return;
    }
    stopDownload();
    m_waitingKey = key;
    if (key.isEmpty()) {
        applyAnnouncementKey(QString());
        return;
    }
    QDir().mkpath(QDir(ftpClientDir()).filePath(AppConst::announcementDirName()));
    if (localFileComplete(AppConst::announcementDirName(), key))
        applyAnnouncementKey(key);
    else if (!m_fileAddress.isEmpty() && m_filePort != 0)
        onDownloadTick();
}

void SeatLoginPart::onDownloadTick()
{
    if (m_waitingKey.isEmpty() || m_download)
        return;
    m_download = new FtpDownloadWorker;
    connect(m_download, &QThread::finished, this, &SeatLoginPart::onDownloadFinished);
    m_download->begin(m_fileAddress, m_filePort, AppConst::announcementDirName(), m_waitingKey, 0, 0,
                      ftpClientDir(), AppConst::announcementDirName(), m_waitingKey, DownloadValue, true);
}

void SeatLoginPart::onDownloadFinished()
{
    if (!m_download)
        return;
    m_download->end();
    if (m_download->status() == 1) {
        applyAnnouncementKey(m_waitingKey);
        stopDownload();
        return;
    }
    m_download->disconnect(this);
    delete m_download;
    m_download = nullptr;
    m_retryTimer.start();
}

void SeatLoginPart::stopDownload()
{
    if (m_download) {
        m_download->disconnect(this);
        m_download->end();
        delete m_download;
        m_download = nullptr;
    }
    m_retryTimer.stop();
    m_waitingKey.clear();
}

void SeatLoginPart::setFileHost(const QString &address, quint16 port)
{
    m_fileAddress = address;
    m_filePort = port;
    if (!m_waitingKey.isEmpty() && !m_download && !m_retryTimer.isActive()
        && !localFileComplete(AppConst::announcementDirName(), m_waitingKey))
        onDownloadTick();
}

void SeatLoginPart::clearFileHost()
{
    stopDownload();
    m_fileAddress.clear();
    m_filePort = 0;
}

void SeatLoginPart::applyAnnouncementKey(const QString &key)
{
    const QString old = m_announcementKey;
    const bool latest = !key.isEmpty() && key != old;
    m_announcementKey = key;
    m_announcementLatest = latest;
    emit announcementKeyChanged();
    emit announcementLatestChanged();
    log().setAnnouncement(key);
    // The same key again must keep its file.
    if (old != key)
        releaseAnnouncementFile(old);
    auto config = ConfigHelper::of<AnnouncementKeys>();
    config->write(AnnouncementKeys::AnnouncementKey, key);
    config->write(AnnouncementKeys::AnnouncementLatest, flagText(latest), true);
    if (m_page)
        m_page->onAnnouncementReady();
}

void SeatLoginPart::releaseAnnouncementFile(const QString &key)
{
    if (key.isEmpty())
        return;
    if (!m_announcementsBound) {
        m_announcements->setDatabase(history().database());
        m_announcements->bindHost(nullptr, ftpClientDir(), AnnouncementLogType);
        m_announcementsBound = true;
    }
    m_announcements->removeIfUnused(false, key);
}

void SeatLoginPart::clearAnnouncement()
{
    stopDownload();
    if (!m_announcementKey.isEmpty()) {
        releaseAnnouncementFile(m_announcementKey);
        m_announcementKey.clear();
    }
    if (m_announcementLatest) {
        m_announcementLatest = false;
        emit announcementLatestChanged();
    }
    auto config = ConfigHelper::of<AnnouncementKeys>();
    config->write(AnnouncementKeys::AnnouncementKey, QString());
    config->write(AnnouncementKeys::AnnouncementLatest, flagText(false), true);
    if (m_page)
        m_page->onAnnouncementReady();
}

void SeatLoginPart::makeAnnouncementRead()
{
    ConfigHelper::of<AnnouncementKeys>()->write(AnnouncementKeys::AnnouncementLatest, flagText(false), true);
    m_announcementLatest = false;
    emit announcementLatestChanged();
}

void SeatLoginPart::clearLoginInfo()
{
    auto change = [](auto &field, const auto &value, auto emitter) {
        if (field != value) {
            field = value;
            emitter();
        }
    };
    change(m_row, 1, [this] { emit rowChanged(); });
    change(m_column, 1, [this] { emit columnChanged(); });
    change(m_anySeat, false, [this] { emit anySeatChanged(); });
    change(m_password, QString(), [this] { emit passwordChanged(); });
    change(m_name, QString(), [this] { emit nameChanged(); });
    change(m_teamName, QString(), [this] { emit teamNameChanged(); });
    change(m_userName, QString(), [this] { emit userNameChanged(); });
    change(m_seatKey, QString(), [this] { emit seatKeyChanged(); });
    saveLoginInfo();
    saveSeatKey();
    clearChart();
    emit seatsChanged();
}
