#pragma once

#include <QList>

class BaseDBModel;

// Holds one prototype of each record class of the core and the tools, for table creation.
class DbCollectionInfo
{
public:
    virtual ~DbCollectionInfo();
    void createModels();
    QList<BaseDBModel *> models() const { return m_models; }
    void clearModels();

private:
    QList<BaseDBModel *> m_models;
};
