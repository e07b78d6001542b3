#include "classroom/central/session/DbCollectionDispatch.h"

#include "classroom/central/roster/CentralSeatDBModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/collection/FileCollectionDBModel.h"

DbCollectionDispatch::~DbCollectionDispatch()
{
    clearModels();
}

void DbCollectionDispatch::createModels()
{
    m_models << new CentralSeatDBModel << new CentralTeamDBModel << new FileCollectionDBModel;
}

void DbCollectionDispatch::clearModels()
{
    qDeleteAll(m_models);
    m_models.clear();
}
