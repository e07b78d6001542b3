#include "app/DbCollectionInfo.h"

#include "core/BaseDBModel.h"
#include "history/HistoryDBModel.h"

DbCollectionInfo::~DbCollectionInfo()
{
    clearModels();
}

void DbCollectionInfo::createModels()
{
    m_models << new HistoryDBModel;
    // The ink and tool-box record classes join this list as their subsystems are built.
}

void DbCollectionInfo::clearModels()
{
    qDeleteAll(m_models);
    m_models.clear();
}
