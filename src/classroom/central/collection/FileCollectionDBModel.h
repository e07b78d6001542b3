#pragma once

#include "core/BaseDBModel.h"
#include "core/PropertyMacro.h"

#include <QString>

// One file a seat uploaded during a session and the central collected (table FileCollection).
class FileCollectionDBModel : public BaseDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(QString, seatName, setSeatName)
    KESTRANEL_PROPERTY(QString, md5Hex, setMd5Hex)
    KESTRANEL_PROPERTY(QString, sha256Hex, setSha256Hex)
    KESTRANEL_PROPERTY(QString, fileBaseName, setFileBaseName)
    KESTRANEL_PROPERTY(QString, fileCopy, setFileCopy)
    KESTRANEL_PROPERTY(QString, fileExt, setFileExt)
    KESTRANEL_PROPERTY(qlonglong, startPosition, setStartPosition)
    KESTRANEL_PROPERTY(qlonglong, currentPosition, setCurrentPosition)
    KESTRANEL_PROPERTY(qlonglong, totalSize, setTotalSize)
    KESTRANEL_PROPERTY(int, status, setStatus)
    KESTRANEL_PROPERTY(qlonglong, createTime, setCreateTime)
    KESTRANEL_PROPERTY(qlonglong, editTime, setEditTime)
    KESTRANEL_PROPERTY(qlonglong, accessTime, setAccessTime)
    KESTRANEL_PROPERTY(bool, saved, setSaved)
    KESTRANEL_PROPERTY(qlonglong, savedTime, setSavedTime)
    KESTRANEL_PROPERTY(qlonglong, batch, setBatch)
    KESTRANEL_PROPERTY(qlonglong, number, setNumber)
    KESTRANEL_PROPERTY(QString, fileName, setFileName)
public:
    explicit FileCollectionDBModel(QObject *parent = nullptr) : BaseDBModel(parent) {}
};
