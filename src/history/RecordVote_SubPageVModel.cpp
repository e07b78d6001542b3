#include "history/RecordVote_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/LogGlobal.h"
#include "history/RecordFiles.h"

#include <QDir>

RecordVote_SubPageVModel::RecordVote_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordVote_SubPageVModel::~RecordVote_SubPageVModel()
{
    qDeleteAll(m_voteOptions);
}

QVariantList RecordVote_SubPageVModel::voteOptions() const
{
    return RecordDetailReader::variants(m_voteOptions);
}

void RecordVote_SubPageVModel::componentLoad()
{
    if (m_logVote.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    reader.one(m_logVote, RecordDetailReader::byEntry());
    reader.list(m_voteOptions, RecordDetailReader::byEntry() + QStringLiteral(" order by [choiceIndex] asc"));
    emit voteOptionsChanged();
    const QString folder = StorageGlobal::instance().receiveContent()->fileReceiveDir() + QDir::separator()
        + RecordFiles::seatKindFolder(LogGlobal::Vote);
    m_imagePath = RecordFiles::entryPicture(reader, folder);
    if (!m_imagePath.isEmpty())
        emit imagePathChanged();
}
