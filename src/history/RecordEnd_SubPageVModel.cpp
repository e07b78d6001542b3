#include "history/RecordEnd_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "history/RecordDetailReader.h"

RecordEnd_SubPageVModel::RecordEnd_SubPageVModel(QObject *parent) : QObject(parent) {}

void RecordEnd_SubPageVModel::componentLoad()
{
    if (m_logEnd.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    reader.one(m_logEnd, RecordDetailReader::byEntry());
    reader.one(m_logItem, RecordDetailReader::byEntry());
}
