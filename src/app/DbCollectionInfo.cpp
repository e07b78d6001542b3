#include "app/DbCollectionInfo.h"

#include "core/BaseDBModel.h"
#include "core/ToolBoItemDBModel.h"
#include "history/HistoryDBModel.h"

DbCollectionInfo::~DbCollectionInfo()
{
    clearModels();
}

void DbCollectionInfo::createModels()
{
    m_models << new HistoryDBModel << new ToolBoItemDBModel;
    // The ink record classes join this list as their subsystem is built.
}

void DbCollectionInfo::clearModels()
{
    qDeleteAll(m_models);
    m_models.clear();
}
