#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// A saved activity template: type 1 responder, 2 true/false, 3 vote.
class TemplateItem : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(QString, title, setTitle)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(QString, imageName, setImageName)
    KESTRANEL_PROPERTY(int, type, setType)
    KESTRANEL_PROPERTY(qlonglong, createTime, setCreateTime)

public:
    explicit TemplateItem(QObject *parent = nullptr);
};
