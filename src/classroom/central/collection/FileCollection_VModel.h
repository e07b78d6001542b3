#pragma once

#include "classroom/central/collection/FileCollectionDBModel.h"
#include "files/link/UploadEvent.h"

// One row of the collected-files page: a stored FileCollection row, its selection and live
// upload flags, and the upload key (identity, seat, stored name) by which running uploads find it.
class FileCollection_VModel : public FileCollectionDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, isSelected, setIsSelected)
    KESTRANEL_PROPERTY(bool, isCollecting, setIsCollecting)
    KESTRANEL_PROPERTY(QString, identityStr, setIdentityStr)
public:
    enum class FileCollectionDataType {
        id = 1,
        isDeleted,
        identity,
        row,
        column,
        seatName,
        md5Hex,
        sha256Hex,
        fileBaseName,
        fileCopy,
        fileExt,
        startPosition,
        currentPosition,
        totalSize,
        status,
        createTime,
        editTime,
        accessTime,
        saved,
        savedTime,
        batch,
        number,
        fileName,
        isSelected,
        isCollecting,
        identityStr
    };
    Q_ENUM(FileCollectionDataType)

    explicit FileCollection_VModel(QObject *parent = nullptr) : FileCollectionDBModel(parent)
    {
        bindRecordClass(&FileCollectionDBModel::staticMetaObject);
    }

    // The key from the row's columns; the upload id is kept apart and takes no part in the order.
    void makeKey()
    {
        key.identity = identity();
        key.row = row();
        key.column = column();
        key.storedName = fileBaseName() + fileCopy() + fileExt();
    }

    UploadEvent key;
    quint32 uploadId = 0;
    int position = 0;
};
