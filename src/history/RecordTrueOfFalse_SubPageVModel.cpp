#include "history/RecordTrueOfFalse_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/LogGlobal.h"
#include "history/RecordFiles.h"

#include <QDir>

RecordTrueOfFalse_SubPageVModel::RecordTrueOfFalse_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordTrueOfFalse_SubPageVModel::~RecordTrueOfFalse_SubPageVModel()
{
}

void RecordTrueOfFalse_SubPageVModel::componentLoad()
{
    if (m_logTrueOrFalse.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    reader.one(m_logTrueOrFalse, RecordDetailReader::byEntry());
    const QString folder = StorageGlobal::instance().receiveContent()->fileReceiveDir() + QDir::separator()
        + RecordFiles::seatKindFolder(LogGlobal::TrueOrFalse);
    m_imagePath = RecordFiles::entryPicture(reader, folder);
    if (!m_imagePath.isEmpty())
        emit imagePathChanged();
}
