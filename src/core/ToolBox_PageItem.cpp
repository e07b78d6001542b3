#include "core/ToolBox_PageItem.h"

ToolBox_PageItem::ToolBox_PageItem(QObject *parent) : ToolBoItemDBModel(parent)
{
    bindRecordClass(&ToolBoItemDBModel::staticMetaObject);
}
