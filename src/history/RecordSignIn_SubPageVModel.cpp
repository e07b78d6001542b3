#include "history/RecordSignIn_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/RecordFiles.h"

#include <QDir>

RecordSignIn_SubPageVModel::RecordSignIn_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordSignIn_SubPageVModel::~RecordSignIn_SubPageVModel()
{
}

void RecordSignIn_SubPageVModel::componentLoad()
{
    if (m_logSignIn.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    reader.one(m_logSignIn, RecordDetailReader::byEntry());
}
