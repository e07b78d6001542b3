#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One undo record of a page's layer (table "InkOperation"): the encrypted stored form of the
// record, and whether it lies on the redo stack.
class InkOperationDBModel : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, canvasId, setCanvasId)
    KESTRANEL_PROPERTY(int, inkNumber, setInkNumber)
    KESTRANEL_PROPERTY(int, operationNumber, setOperationNumber)
    KESTRANEL_PROPERTY(bool, canceled, setCanceled)
    KESTRANEL_PROPERTY(QString, data, setData)
public:
    explicit InkOperationDBModel(QObject *parent = nullptr) : BaseDBModel(parent) {}
};
