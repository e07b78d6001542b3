#include "app/DbCollectionInfo.h"

#include "board/whiteboard/InkDBModel.h"
#include "board/whiteboard/InkOperationDBModel.h"
#include "classroom/seat/FileReceiveDBModel.h"
#include "core/BaseDBModel.h"
#include "core/ToolBoItemDBModel.h"
#include "history/HistoryDBModel.h"

DbCollectionInfo::~DbCollectionInfo()
{
    clearModels();
}

void DbCollectionInfo::createModels()
{
    m_models << new HistoryDBModel << new ToolBoItemDBModel << new InkDBModel << new InkOperationDBModel << new FileReceiveDBModel;
}

void DbCollectionInfo::clearModels()
{
    qDeleteAll(m_models);
    m_models.clear();
}
