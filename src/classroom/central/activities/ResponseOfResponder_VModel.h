#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One listed responder: the seat, its answer time, the time since activation, its rank and the
// teacher's grade (-1 until graded; 1 right, 0 wrong).
class ResponseOfResponder_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(QString, name, setName)
    KESTRANEL_PROPERTY(qlonglong, time, setTime)
    KESTRANEL_PROPERTY(qlonglong, timeSpan, setTimeSpan)
    KESTRANEL_PROPERTY(int, rank, setRank)
    KESTRANEL_PROPERTY(int, grade, setGrade)
public:
    enum class ResponderResponseType { row = 1, column = 2, name = 3, time = 4, timeSpan = 5, rank = 6, grade = 7 };
    Q_ENUM(ResponderResponseType)

    explicit ResponseOfResponder_VModel(QObject *parent = nullptr) : QObject(parent) { m_grade = -1; }
};
