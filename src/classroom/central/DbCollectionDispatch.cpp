#include "classroom/central/DbCollectionDispatch.h"

#include "classroom/central/CentralSeatDBModel.h"
#include "classroom/central/CentralTeamDBModel.h"
#include "classroom/central/FileCollectionDBModel.h"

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
