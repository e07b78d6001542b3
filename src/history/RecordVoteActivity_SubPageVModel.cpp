#include "history/RecordVoteActivity_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/ChoiceBuffer.h"
#include "history/RecordDetailReader.h"
#include "history/RecordFiles.h"

RecordVoteActivity_SubPageVModel::RecordVoteActivity_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordVoteActivity_SubPageVModel::~RecordVoteActivity_SubPageVModel()
{
    qDeleteAll(m_voteSubmits);
    qDeleteAll(m_voteOptions);
}

QVariantList RecordVoteActivity_SubPageVModel::voteSubmits() const
{
    return RecordDetailReader::variants(m_voteSubmits);
}

QVariantList RecordVoteActivity_SubPageVModel::voteOptions() const
{
    return RecordDetailReader::variants(m_voteOptions);
}

void RecordVoteActivity_SubPageVModel::componentLoad()
{
    if (m_logVoteActivity.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    m_names.load(reader);
    reader.list(m_voteSubmits, RecordDetailReader::byEntry() + QStringLiteral(" order by [rank] asc"));
    emit voteSubmitsChanged();
    reader.list(m_voteOptions, RecordDetailReader::byEntry() + QStringLiteral(" order by [choiceIndex] asc"));
    emit voteOptionsChanged();
    reader.one(m_logVoteActivity, RecordDetailReader::byEntry());
    m_imagePath = RecordFiles::entryPicture(reader, StorageGlobal::instance().collectContent()->activityPicturesDir());
    if (!m_imagePath.isEmpty())
        emit imagePathChanged();
}

QString RecordVoteActivity_SubPageVModel::findName(int row, int column) const
{
    return m_names.find(row, column);
}

QString RecordVoteActivity_SubPageVModel::convertChoice(int choiceBuffer) const
{
    QString letters;
    for (int choice : choicesOfBuffer(choiceBuffer)) {
        if (choice >= 10)
            break;
        if (!letters.isEmpty())
            letters += QLatin1Char(',');
        letters += QChar(QLatin1Char('A').unicode() + choice);
    }
    return letters;
}
