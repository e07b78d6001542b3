#include "history/RecordResponder_SubPageVModel.h"

#include "core/MenuArgPart.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "history/RecordDetailReader.h"
#include "history/LogGlobal.h"
#include "history/RecordFiles.h"

#include <QDir>

RecordResponder_SubPageVModel::RecordResponder_SubPageVModel(QObject *parent) : QObject(parent) {}

RecordResponder_SubPageVModel::~RecordResponder_SubPageVModel()
{
}

void RecordResponder_SubPageVModel::componentLoad()
{
    if (m_logResponder.id() != 0)
        return;
    if (!m_menuArg)
        m_menuArg = qmlSingletonOf<MenuArgPart>(this, "MenuArgPart");
    if (!m_menuArg || m_menuArg->logIdentity() <= 0)
        return;
    RecordDetailReader reader(*m_menuArg);
    reader.one(m_logResponder, RecordDetailReader::byEntry());
    const QString folder = StorageGlobal::instance().receiveContent()->fileReceiveDir() + QDir::separator()
        + RecordFiles::seatKindFolder(LogGlobal::Responder);
    m_imagePath = RecordFiles::entryPicture(reader, folder);
    if (!m_imagePath.isEmpty())
        emit imagePathChanged();
}
