#pragma once

#include <QList>

class BaseDBModel;

// One prototype each of the central role's stored records, for table creation at start-up.
class DbCollectionDispatch
{
public:
    virtual ~DbCollectionDispatch();
    void createModels();
    QList<BaseDBModel *> models() const { return m_models; }
    void clearModels();

private:
    QList<BaseDBModel *> m_models;
};
