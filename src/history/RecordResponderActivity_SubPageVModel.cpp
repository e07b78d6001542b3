#include "history/RecordResponderActivity_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/RecordFiles.h"

RecordResponderActivity_SubPageVModel::RecordResponderActivity_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordResponderActivity_SubPageVModel::~RecordResponderActivity_SubPageVModel()
{
    qDeleteAll(m_responderSubmits);
}

QVariantList RecordResponderActivity_SubPageVModel::responderSubmits() const
{
    return RecordDetailReader::variants(m_responderSubmits);
}

void RecordResponderActivity_SubPageVModel::componentLoad()
{
    if (m_logResponderActivity.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    m_names.load(reader);
    reader.list(m_responderSubmits, RecordDetailReader::byIdentityNumber() + QStringLiteral(" order by [rank] asc"));
    emit responderSubmitsChanged();
    reader.one(m_logResponderActivity, RecordDetailReader::byEntry());
    m_imagePath = RecordFiles::entryPicture(reader, StorageGlobal::instance().collectContent()->activityPicturesDir());
    if (!m_imagePath.isEmpty())
        emit imagePathChanged();
}

QString RecordResponderActivity_SubPageVModel::findName(int row, int column) const
{
    return m_names.find(row, column);
}
