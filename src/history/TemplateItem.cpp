#include "history/TemplateItem.h"

TemplateItem::TemplateItem(QObject *parent) : BaseDBModel(parent) {}
