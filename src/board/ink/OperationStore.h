#pragma once

#include "board/ink/OperationBasic.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class InkItem;

// The stored form of an operation record: the 16-byte head and the payload, base64-encoded,
// then encrypted (AES-128-ECB, PKCS#7, base64 again) under the ink key of the settings.
namespace OperationStore {

// The record class for a stored (kind, extra) pair; null for a pair no class stands for.
std::unique_ptr<OperationBasic> create(int kind, int extra, GraphicList *graphics, GraphicListModel *model,
                                       GraphicList *trash);

// Head and payload; empty when the payload cannot be written.
QByteArray toBuffer(const OperationBasic &record);
// The record a decoded buffer holds, with its head applied and its payload read; null with a
// reason in error when the buffer is too short, names no record class or its payload is bad.
std::unique_ptr<OperationBasic> fromBuffer(const QByteArray &buffer, GraphicList *graphics, GraphicListModel *model,
                                           GraphicList *trash, QString *error = nullptr);

// The stored text of a record; empty when it cannot be written.
QString encode(const OperationBasic &record, const QString &key);
QString encode(const OperationBasic &record);
// The decoded buffer of a stored text; empty with a reason in error when it does not decrypt or
// is not base64.
QByteArray decodeBuffer(const QString &stored, const QString &key, QString *error = nullptr);
std::unique_ptr<OperationBasic> decode(const QString &stored, const QString &key, GraphicList *graphics,
                                       GraphicListModel *model, GraphicList *trash, QString *error = nullptr);

// Rebuilds a layer from its stored records, in order: each is decoded, replayed and pushed
// onto the layer's undo stack. The first record that does not decode or does not fit the
// layer ends the rebuild: it and the records after it are skipped, with one log line. Returns
// the number of records rebuilt.
int restoreLayer(InkItem &layer, const QStringList &stored, const QString &key);

} // namespace OperationStore
