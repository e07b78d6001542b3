#include "classroom/central/activities/QuestionPicture.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "files/link/FtpHostWorker.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The absolute path of the teacher's picture when it is a readable file, else empty.
QString usablePicture(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return info.absoluteFilePath();
}

} // namespace

QuestionPicture::QuestionPicture(QObject *parent) : QObject(parent) {}

QuestionPicture::~QuestionPicture()
{
    finishRound();
    if (m_file)
        m_file->closeFile();
}

void QuestionPicture::setDistribution(FileDistributeHelper *driver, FtpHostWorker *files)
{
    m_driver = driver;
    m_files = files;
}

uint QuestionPicture::identity() const
{
    return m_file && m_driver ? m_file->identity() : 0;
}

bool QuestionPicture::attach(const QString &path, int seatCount)
{
    drop();
    auto file = std::make_unique<DistributeFile_VModel>(path);
    if (!file->setFile()) {
        file->closeFile();
        return false;
    }
    file->hashNow();
    if (m_driver)
        file->setIdentity(m_driver->nextIdentity());
    m_file = std::move(file);
    emit fileChanged();
    if (m_driver) {
        m_driver->setCheckToFinish(false);
        connect(m_driver, &FileDistributeHelper::completedCountChanged, this,
                &QuestionPicture::onCompletedCountChanged, Qt::UniqueConnection);
    }
    m_count = seatCount;
    emit countChanged();
    m_completedCount = 0;
    emit completedCountChanged();
    return true;
}

void QuestionPicture::openRound(const QList<CentralSeat_VModel *> &seats, uint activityNumber)
{
    if (!m_file || !m_driver)
        return;
    m_driver->appendFile(m_file.get());
    if (m_files)
        m_files->restrictSeats(true);
    for (CentralSeat_VModel *seat : seats)
        m_driver->appendSeat(seat);
    m_driver->setSessionId(activityNumber);
    m_driver->begin();
    m_roundOpen = true;
}

void QuestionPicture::finishIssue(const QList<CentralSeat_VModel *> &seats)
{
    if (!m_roundOpen)
        return;
    m_driver->finishIssue();
    if (m_files) {
        for (CentralSeat_VModel *seat : seats)
            m_files->markSeat(seat->row(), seat->column(), false);
    }
}

void QuestionPicture::finishRound()
{
    if (!m_roundOpen)
        return;
    m_roundOpen = false;
    m_driver->end();
    if (m_files)
        m_files->restoreSeats();
}

void QuestionPicture::drop()
{
    finishRound();
    if (!m_file)
        return;
    if (m_driver)
        disconnect(m_driver, &FileDistributeHelper::completedCountChanged, this,
                   &QuestionPicture::onCompletedCountChanged);
    m_file->closeFile();
    m_file.reset();
    emit fileChanged();
}

QString QuestionPicture::fileName() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).fileName();
}

void QuestionPicture::setPath(const QString &path, int seatCount)
{
    const QString usable = usablePicture(path);
    if (usable.isEmpty())
        return;
    m_path = usable;
    emit pathChanged();
    attach(usable, seatCount);
}

void QuestionPicture::clear()
{
    if (m_path.isEmpty())
        return;
    drop();
    m_path.clear();
    emit pathChanged();
}

void QuestionPicture::onCompletedCountChanged(int count)
{
    m_completedCount = count;
    emit completedCountChanged();
}
