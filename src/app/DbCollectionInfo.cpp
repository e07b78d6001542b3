#include "app/DbCollectionInfo.h"

#include "core/BaseDBModel.h"

DbCollectionInfo::~DbCollectionInfo()
{
    clearModels();
}

void DbCollectionInfo::createModels()
{
    // The history, ink and tool-box record classes join this list as their subsystems are built.
}

void DbCollectionInfo::clearModels()
{
    qDeleteAll(m_models);
    m_models.clear();
}
