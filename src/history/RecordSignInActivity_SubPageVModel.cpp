#include "history/RecordSignInActivity_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/RecordFiles.h"

RecordSignInActivity_SubPageVModel::RecordSignInActivity_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordSignInActivity_SubPageVModel::~RecordSignInActivity_SubPageVModel()
{
    qDeleteAll(m_signInSubmits);
}

QVariantList RecordSignInActivity_SubPageVModel::signInSubmits() const
{
    return RecordDetailReader::variants(m_signInSubmits);
}

void RecordSignInActivity_SubPageVModel::componentLoad()
{
    if (m_logSignInActivity.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    m_names.load(reader);
    reader.list(m_signInSubmits, RecordDetailReader::byIdentityNumber() + QStringLiteral(" order by [rank] asc"));
    emit signInSubmitsChanged();
    reader.one(m_logSignInActivity, RecordDetailReader::byEntry());
}

QString RecordSignInActivity_SubPageVModel::findName(int row, int column) const
{
    return m_names.find(row, column);
}
