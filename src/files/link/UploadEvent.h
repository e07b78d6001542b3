#pragma once

#include <QString>
#include <QtGlobal>

#include <tuple>

// One step of a seat's upload as the host hands it to the collection: where it began, the file
// and the names it is stored under. Two events denote the same upload when identity, row, column
// and stored name are equal.
class UploadEvent
{
public:
    virtual ~UploadEvent() = default;

    bool sameUpload(const UploadEvent &o) const { return key() == o.key(); }
    bool operator<(const UploadEvent &o) const { return key() < o.key(); }

    quint32 uploadId = 0;
    quint8 status = 0;
    int row = 0;
    int column = 0;
    qint64 identity = 0;
    QString requestedName;
    QString storedName;
    QString md5Hex;
    QString sha256Hex;
    quint64 startOffset = 0;
    quint64 totalSize = 0;

private:
    std::tuple<qint64, int, int, QString> key() const { return std::make_tuple(identity, row, column, storedName); }
};
