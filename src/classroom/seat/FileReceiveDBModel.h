#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One file a distribution round delivered to this seat (table FileReceive). The data stays in the
// received-files folder under its two digests; a saved copy lies in the user's receive folder
// under savedBaseName + savedCopy + savedExt.
class FileReceiveDBModel : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, md5Hex, setMd5Hex)
    KESTRANEL_PROPERTY(QString, sha256Hex, setSha256Hex)
    KESTRANEL_PROPERTY(QString, receivedName, setReceivedName)
    KESTRANEL_PROPERTY(QString, savedBaseName, setSavedBaseName)
    KESTRANEL_PROPERTY(QString, savedCopy, setSavedCopy)
    KESTRANEL_PROPERTY(QString, savedExt, setSavedExt)
    KESTRANEL_PROPERTY(bool, saved, setSaved)
    KESTRANEL_PROPERTY(qlonglong, round, setRound)
    KESTRANEL_PROPERTY(qlonglong, number, setNumber)
    KESTRANEL_PROPERTY(qlonglong, receiveTime, setReceiveTime)
    KESTRANEL_PROPERTY(uint, receivedCount, setReceivedCount)
    KESTRANEL_PROPERTY(uint, stockCount, setStockCount)
    KESTRANEL_PROPERTY(qlonglong, totalSize, setTotalSize)
    KESTRANEL_PROPERTY(qlonglong, currentSize, setCurrentSize)
public:
    explicit FileReceiveDBModel(QObject *parent = nullptr) : BaseDBModel(parent) {}

    QString savedName() const { return savedBaseName() + savedCopy() + savedExt(); }
    // Complete files (every piece held) are the ones that can be saved, opened or shared.
    bool isComplete() const { return stockCount() > 0 && receivedCount() == stockCount(); }
};
