#include "classroom/central/distribution/FileDistributeModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "classroom/central/distribution/IVideoSync.h"
#include "classroom/central/session/ActivityHold.h"
#include "core/StorageGlobal.h"
#include "files/link/FtpHostWorker.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

bool byRowThenColumn(const CentralSeat_VModel *a, const CentralSeat_VModel *b)
{
    if (a->row() != b->row())
        return a->row() < b->row();
    return a->column() < b->column();
}

} // namespace

FileDistributeModule::FileDistributeModule(SeatHostWorker *seatHost, FtpHostWorker *files,
                                           FileDistributeHelper *driver, MemberPart *roster,
                                           IVideoSync *videoSync, QObject *parent)
    : QObject(parent),
      m_seatHost(seatHost),
      m_files(files),
      m_driver(driver),
      m_roster(roster),
      m_videoSync(videoSync)
{
    connect(m_roster, &MemberPart::seatsChanged, this, &FileDistributeModule::onRosterChanged);
    connect(m_seatHost, &SeatHostWorker::vorelindChanged, this, &FileDistributeModule::heldByChanged);
}

QString FileDistributeModule::heldBy() const
{
    return activityHeldBy(m_seatHost->vorelindKind(), WireConst::KindFileDistribute);
}

FileDistributeModule::~FileDistributeModule()
{
    disconnectDriver();
}

// ---- properties ----

bool FileDistributeModule::displayed() const
{
    return m_displayed && kindRunning();
}

QString FileDistributeModule::defaultFolder() const
{
    return StorageGlobal::instance().collectContent()->lastSaveDir();
}

QVariantList FileDistributeModule::files() const
{
    QVariantList list;
    for (DistributeFile_VModel *file : m_order)
        list << QVariant::fromValue(static_cast<QObject *>(file));
    return list;
}

bool FileDistributeModule::offLineToFinish() const
{
    return m_driver->offLineToFinish();
}

bool FileDistributeModule::checkToFinish() const
{
    return m_driver->checkToFinish();
}

QVariantList FileDistributeModule::distributeSeats() const
{
    QVariantList list;
    for (CentralSeat_VModel *seat : seatList())
        list << QVariant::fromValue(static_cast<QObject *>(seat));
    return list;
}

QList<DistributeFile_VModel *> FileDistributeModule::fileList() const
{
    return m_order;
}

QList<CentralSeat_VModel *> FileDistributeModule::seatList() const
{
    QList<CentralSeat_VModel *> seats;
    for (const QPointer<CentralSeat_VModel> &seat : m_targets) {
        if (seat)
            seats << seat.data();
    }
    return seats;
}

bool FileDistributeModule::kindRunning() const
{
    return m_seatHost->vorelindKind() == WireConst::KindFileDistribute;
}

void FileDistributeModule::setStarted(bool flag)
{
    m_started = flag;
    emit startedChanged();
}

void FileDistributeModule::setDisplayed(bool flag)
{
    if (m_displayed == flag)
        return;
    m_displayed = flag;
    emit displayedChanged();
}

// ---- the file list ----

QString FileDistributeModule::resolveLocalFile(const QString &path)
{
    QString local = path;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(path);
        local = url.isLocalFile() ? url.toLocalFile() : QString();
    }
    if (local.isEmpty())
        return QString();
    // Links are followed to the file they name; what is left must be a regular file that can be
    // read (a pipe or device would block or never end).
    const QString target = QFileInfo(local).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QFileInfo info(target);
    if (!info.isFile() || !info.isReadable())
        return QString();
    return target;
}

void FileDistributeModule::fileAppend(const QString &path)
{
    if (m_started || int(m_fileMap.size()) >= FileMaxCount)
        return;
    const QString local = resolveLocalFile(path);
    if (local.isEmpty()) {
        qWarning() << "distribution: not a readable file" << path;
        return;
    }
    for (const DistributeFile_VModel *file : qAsConst(m_order)) {
        if (file->fileFullPath() == local)
            return;
    }
    auto file = std::make_unique<DistributeFile_VModel>(local);
    if (!file->setFile()) {
        qWarning() << "distribution: cannot open" << local;
        return;
    }
    if (file->totalSize() <= 0) {
        file->closeFile();
        return;
    }
    file->setOrder(m_entryCounter++);
    uint identity = m_driver->nextIdentity();
    while (m_fileMap.count(identity) != 0)
        identity = m_driver->nextIdentity();
    file->setIdentity(identity);
    DistributeFile_VModel *added = file.get();
    m_fileMap.emplace(identity, std::move(file));
    m_order << added;
    added->startHash();
    emit filesChanged();
    updateFileCount();
}

void FileDistributeModule::updateFileCount()
{
    m_fileCount = int(m_fileMap.size());
    emit fileCountChanged();
}

void FileDistributeModule::fileRemove(uint identity)
{
    const auto it = m_fileMap.find(identity);
    if (m_started || it == m_fileMap.end())
        return;
    // The views let go of the row before it is deleted.
    const std::unique_ptr<DistributeFile_VModel> file = std::move(it->second);
    m_fileMap.erase(it);
    m_order.removeOne(file.get());
    file->stopHash();
    emit filesChanged();
    updateFileCount();
}

void FileDistributeModule::fileClear()
{
    if (m_started || m_fileMap.empty())
        return;
    m_entryCounter = 0;
    std::map<uint, std::unique_ptr<DistributeFile_VModel>> dropped;
    dropped.swap(m_fileMap);
    m_order.clear();
    for (auto &entry : dropped)
        entry.second->stopHash();
    emit filesChanged();
    updateFileCount();
}

// ---- the activity ----

void FileDistributeModule::connectDriver()
{
    disconnectDriver();
    m_driverLinks << connect(m_driver, &FileDistributeHelper::checkToFinished, this,
                             &FileDistributeModule::onCheckToFinished)
                  << connect(m_driver, &FileDistributeHelper::completedCountChanged, this,
                             &FileDistributeModule::onCompletedCountChanged)
                  << connect(m_driver, &FileDistributeHelper::compensationEntered, this,
                             &FileDistributeModule::onCompensationEntered);
}

void FileDistributeModule::disconnectDriver()
{
    for (const QMetaObject::Connection &link : qAsConst(m_driverLinks))
        disconnect(link);
    m_driverLinks.clear();
}

void FileDistributeModule::enter(bool checkToFinish)
{
    if (m_seatHost->vorelindKind() != WireConst::KindNone || !m_seatHost->isSessionRunning())
        return;
    if (m_driver->checkToFinish() != checkToFinish) {
        m_driver->setCheckToFinish(checkToFinish);
        emit checkToFinishChanged();
    }
    if (!m_driver->offLineToFinish()) {
        m_driver->setOffLineToFinish(true);
        emit offLineToFinishChanged();
    }
    connectDriver();
    m_seatHost->beginVorelind(WireConst::KindFileDistribute);
    m_displayed = false;
    setDisplayed(true);
    m_beginCount = 0;
    reload();
}

void FileDistributeModule::setTargets(const QList<CentralSeat_VModel *> &seats)
{
    m_targets.clear();
    for (CentralSeat_VModel *seat : seats)
        m_targets << QPointer<CentralSeat_VModel>(seat);
    emit distributeSeatsChanged();
}

void FileDistributeModule::reload()
{
    if (!kindRunning() || m_started)
        return;
    const QList<CentralSeat_VModel *> roster = m_roster->seatList();
    QList<CentralSeat_VModel *> targets;
    for (CentralSeat_VModel *seat : roster) {
        if (seat->selected())
            targets << seat;
    }
    if (targets.isEmpty())
        targets = roster;
    std::stable_sort(targets.begin(), targets.end(), byRowThenColumn);
    setTargets(targets);
    m_totalCount = targets.size();
    emit totalCountChanged();
    m_completedCount = 0;
    emit completedCountChanged();
    m_driver->clearSeatItems(QList<IDistributeSeat *>(targets.begin(), targets.end()));
}

void FileDistributeModule::onRosterChanged()
{
    bool dropped = false;
    for (int i = m_targets.size() - 1; i >= 0; --i) {
        if (m_targets.at(i).isNull()) {
            m_targets.removeAt(i);
            dropped = true;
        }
    }
    if (dropped)
        emit distributeSeatsChanged();
}

void FileDistributeModule::markTargets(bool pause)
{
    if (!m_files)
        return;
    for (CentralSeat_VModel *seat : seatList())
        m_files->markSeat(seat->row(), seat->column(), pause);
}

void FileDistributeModule::begin()
{
    if (!kindRunning() || m_started || m_fileMap.empty())
        return;
    setStarted(true);
    // Every round after the first of this showing runs under a number of its own.
    if (m_beginCount > 0) {
        m_seatHost->endVorelind();
        m_seatHost->beginVorelind(WireConst::KindFileDistribute);
    }
    ++m_beginCount;

    std::vector<quint32> identities;
    for (auto &entry : m_fileMap) {
        identities.push_back(entry.first);
        m_driver->appendFile(entry.second.get());
    }

    if (m_files) {
        m_files->restrictSeats(false);
        markTargets(true);
    }

    const quint32 number = quint32(m_seatHost->vorelindNumber());
    for (CentralSeat_VModel *seat : seatList()) {
        auto command = std::make_unique<DistributeFileCommand>();
        command->head.type = WireConst::DistributeFiles;
        command->head.number = number;
        command->fileIds = identities;
        if (command->write())
            seat->vorelind().post(command.release());
        else
            qWarning() << "distribution: file list not encoded";
        m_driver->appendSeat(seat);
    }

    m_driver->setSessionId(number);
    m_driver->begin();
    emit distributeSeatsChanged();
}

void FileDistributeModule::end()
{
    if (!kindRunning() || !m_started)
        return;
    setStarted(false);
    if (m_videoSync)
        m_videoSync->stop();
    m_driver->end();
    const quint32 number = quint32(m_seatHost->vorelindNumber());
    for (CentralSeat_VModel *seat : seatList()) {
        auto command = std::make_unique<BasicIntCommand>();
        command->head.type = WireConst::VorelindFinish;
        command->head.number = number;
        command->value = WireConst::KindFileDistribute;
        if (command->write())
            seat->vorelind().post(command.release());
        else
            qWarning() << "distribution: finish not encoded";
    }
    if (m_files)
        m_files->restoreSeats();
}

void FileDistributeModule::leave()
{
    end();
    if (m_started || !m_displayed)
        return;
    disconnectDriver();
    // A session started since keeps no activity of this showing; the view still closes.
    if (kindRunning())
        m_seatHost->endVorelind();
    setDisplayed(false);
    m_targets.clear();
    emit distributeSeatsChanged();
    fileClear();
}

void FileDistributeModule::videoSync(uint identity)
{
    if (!kindRunning() || !m_started)
        return;
    const auto it = m_fileMap.find(identity);
    if (it == m_fileMap.end())
        return;
    // A video played to the class keeps the round open until the teacher stops it.
    if (m_driver->checkToFinish()) {
        m_driver->setCheckToFinish(false);
        m_driver->setRecheck(true);
        emit checkToFinishChanged();
    }
    if (m_videoSync)
        m_videoSync->open(it->second->fileFullPath(), identity, seatList());
}

bool FileDistributeModule::changeOffLineToFinish(bool flag)
{
    if (m_driver->offLineToFinish() == flag)
        return false;
    m_driver->setOffLineToFinish(flag);
    m_driver->setRecheck(true);
    emit offLineToFinishChanged();
    return true;
}

bool FileDistributeModule::changeCheckToFinish(bool flag)
{
    if (m_driver->checkToFinish() == flag)
        return false;
    m_driver->setCheckToFinish(flag);
    m_driver->setRecheck(true);
    emit checkToFinishChanged();
    return true;
}

// ---- the driver's reports ----

void FileDistributeModule::onCheckToFinished()
{
    end();
}

void FileDistributeModule::onCompletedCountChanged(int count)
{
    m_completedCount = count;
    emit completedCountChanged();
}

void FileDistributeModule::onCompensationEntered()
{
    markTargets(false);
}
