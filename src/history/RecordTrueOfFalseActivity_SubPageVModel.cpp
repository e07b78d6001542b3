#include "history/RecordTrueOfFalseActivity_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/RecordFiles.h"

RecordTrueOfFalseActivity_SubPageVModel::RecordTrueOfFalseActivity_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordTrueOfFalseActivity_SubPageVModel::~RecordTrueOfFalseActivity_SubPageVModel()
{
    qDeleteAll(m_trueOrFalseSubmits);
}

QVariantList RecordTrueOfFalseActivity_SubPageVModel::trueOrFalseSubmits() const
{
    return RecordDetailReader::variants(m_trueOrFalseSubmits);
}

void RecordTrueOfFalseActivity_SubPageVModel::componentLoad()
{
    if (m_logTrueOrFalseActivity.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    m_names.load(reader);
    reader.list(m_trueOrFalseSubmits, RecordDetailReader::byIdentityNumber() + QStringLiteral(" order by [rank] asc"));
    emit trueOrFalseSubmitsChanged();
    reader.one(m_logTrueOrFalseActivity, RecordDetailReader::byEntry());
    m_imagePath = RecordFiles::entryPicture(reader, StorageGlobal::instance().collectContent()->activityPicturesDir());
    if (!m_imagePath.isEmpty())
        emit imagePathChanged();
}

QString RecordTrueOfFalseActivity_SubPageVModel::findName(int row, int column) const
{
    return m_names.find(row, column);
}
