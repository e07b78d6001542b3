#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One row of the link log: a seat's period of activity, from its first event to its latest.
class LinkLog_PageItem : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, seatName, setSeatName)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(qlonglong, beginTime, setBeginTime)
    KESTRANEL_PROPERTY(qlonglong, endTime, setEndTime)
    KESTRANEL_PROPERTY(int, count, setCount)
    KESTRANEL_PROPERTY(bool, online, setOnline)
public:
    // Scoped, so that the role names do not hide the getters of the same names.
    enum class LinkLogType { seatName = 1, row, column, beginTime, endTime, count, online };
    Q_ENUM(LinkLogType)

    explicit LinkLog_PageItem(QObject *parent = nullptr) : QObject(parent) {}
};
