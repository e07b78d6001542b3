#pragma once

#include "classroom/seat/FileReceiveDBModel.h"

#include <QByteArray>

// One row of the seat's received-files page: a stored FileReceive row with its check box, the
// running round's progress flags and the keys by which the list finds it.
class FileReceive_VModel : public FileReceiveDBModel
{
    Q_OBJECT
    KESTRANEL_PROPERTY(bool, isSelected, setIsSelected)
    KESTRANEL_PROPERTY(QString, operationTip, setOperationTip)
    KESTRANEL_PROPERTY(bool, showProgress, setShowProgress)
    KESTRANEL_PROPERTY(bool, showPercent, setShowPercent)
public:
    // The page's roles. No property is named `order`: that role reads nothing.
    enum class FileReceiveType {
        id = 1,
        isDeleted,
        md5Hex,
        sha256Hex,
        receivedName,
        savedBaseName,
        savedCopy,
        savedExt,
        saved,
        order,
        receiveTime,
        receivedCount,
        stockCount,
        totalSize,
        currentSize,
        isSelected,
        operationTip,
        showProgress,
        showPercent
    };
    Q_ENUM(FileReceiveType)

    explicit FileReceive_VModel(QObject *parent = nullptr) : FileReceiveDBModel(parent)
    {
        bindRecordClass(&FileReceiveDBModel::staticMetaObject);
    }

    // The 16 MD5 bytes followed by the 32 SHA-256 bytes: rows with the same key hold the same content.
    QByteArray contentKey;
    // The file's distribution identity in the running round.
    quint32 roundIdentity = 0;
    // What the filter searches: the saved name when saved, else the received name.
    QString searchName;
    int displayIndex = -1;
    int allIndex = 0;
    // Progress changed since the row was last written.
    bool progressDirty = false;
};
