#pragma once

#include <QList>

class BaseDBModel;

// One prototype of every history and activity-template record class, for table creation.
class DbCollectionLog
{
public:
    virtual ~DbCollectionLog();
    void createModels();
    QList<BaseDBModel *> models() const { return m_models; }
    void clearModels();

private:
    QList<BaseDBModel *> m_models;
};
