#pragma once

#include "core/PropertyMacro.h"

#include <QObject>
#include <QString>

// One row of the seat's upload list: the local file and what its last upload reported.
class FileUpload_VModel : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, isSelected, setIsSelected)
    KESTRANEL_PROPERTY(bool, isUploading, setIsUploading)
    KESTRANEL_PROPERTY(QString, md5Hex, setMd5Hex)
    KESTRANEL_PROPERTY(QString, sha256Hex, setSha256Hex)
    KESTRANEL_PROPERTY(QString, fileFullPath, setFileFullPath)
    KESTRANEL_PROPERTY(QString, fileFolder, setFileFolder)
    KESTRANEL_PROPERTY(qlonglong, startPosition, setStartPosition)
    KESTRANEL_PROPERTY(qlonglong, currentPosition, setCurrentPosition)
    KESTRANEL_PROPERTY(qlonglong, totalSize, setTotalSize)
    KESTRANEL_PROPERTY(QString, fileBaseName, setFileBaseName)
    KESTRANEL_PROPERTY(QString, fileCopy, setFileCopy)
    KESTRANEL_PROPERTY(QString, fileExt, setFileExt)
    KESTRANEL_PROPERTY(QString, uploadName, setUploadName)
    KESTRANEL_PROPERTY(int, uploadStatus, setUploadStatus)
    KESTRANEL_PROPERTY(qlonglong, uploadTime, setUploadTime)
    KESTRANEL_PROPERTY(qlonglong, identity, setIdentity)
    KESTRANEL_PROPERTY(QString, identityStr, setIdentityStr)
    KESTRANEL_PROPERTY(int, row, setRow)
    KESTRANEL_PROPERTY(int, column, setColumn)
    KESTRANEL_PROPERTY(QString, loginName, setLoginName)
public:
    explicit FileUpload_VModel(QObject *parent = nullptr) : QObject(parent) {}
};
