#include "history/LogItem.h"

LogItem::LogItem(QObject *parent) : BaseDBModel(parent) {}
