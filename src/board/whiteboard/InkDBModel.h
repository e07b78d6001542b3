#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

// One whiteboard page (table "Ink"): its key, the time of its last save or shift, its place among
// the pages and its layer count.
class InkDBModel : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, canvasId, setCanvasId)
    KESTRANEL_PROPERTY(qlonglong, editTime, setEditTime)
    KESTRANEL_PROPERTY(qlonglong, number, setNumber)
    KESTRANEL_PROPERTY(int, inkCount, setInkCount)
public:
    explicit InkDBModel(QObject *parent = nullptr) : BaseDBModel(parent) {}
};
