#include "board/ink/OperationStore.h"

#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicAdd.h"
#include "board/ink/OperationBasicEdit.h"
#include "board/ink/OperationDelete.h"
#include "board/ink/OperationLevel.h"
#include "core/AesCrypto.h"
#include "core/AppSettings.h"

#include <QDebug>

namespace OperationStore {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

std::unique_ptr<OperationBasic> create(int kind, int extra, GraphicList *graphics, GraphicListModel *model,
                                       GraphicList *trash)
{
    switch (kind) {
    case OperationBasic::KindAdd:
        switch (extra) {
        case GraphicTypePen:
            return std::make_unique<OperationAddStroke>(graphics, model, trash);
        case GraphicTypeLine:
        case GraphicTypeArrow:
            return std::make_unique<OperationAddLine>(graphics, model, trash);
        case GraphicTypeMosaic:
            return std::make_unique<OperationAddMosaicStroke>(graphics, model, trash);
        case GraphicTypeRectangle:
        case GraphicTypeSquare:
        case GraphicTypeEllipse:
        case GraphicTypeRound:
            return std::make_unique<OperationAddRectangle>(graphics, model, trash);
        default:
            return nullptr;
        }
    case OperationBasic::KindEdit:
        switch (extra) {
        case OperationBasicEdit::EditPen:
            return std::make_unique<OperationEditPen>(graphics, model, trash);
        case OperationBasicEdit::EditFill:
            return std::make_unique<OperationEditFill>(graphics, model, trash);
        case OperationBasicEdit::EditEraser:
            return std::make_unique<OperationEditEraser>(graphics, model, trash);
        case OperationBasicEdit::EditPosition:
            return std::make_unique<OperationEditPosition>(graphics, model, trash);
        case OperationBasicEdit::EditRotaion:
            return std::make_unique<OperationEditRotaion>(graphics, model, trash);
        case OperationBasicEdit::EditDot:
            return std::make_unique<OperationEditDot>(graphics, model, trash);
        case OperationBasicEdit::EditDiag:
            return std::make_unique<OperationEditDiag>(graphics, model, trash);
        default:
            return nullptr;
        }
    case OperationBasic::KindDelete:
        return std::make_unique<OperationDelete>(graphics, model, trash);
    case OperationBasic::KindLevel:
        return std::make_unique<OperationLevel>(graphics, model, trash);
    default:
        return nullptr;
    }
}

QByteArray toBuffer(const OperationBasic &record)
{
    const int size = record.payloadSize();
    QByteArray buffer(OperationHead::kSize + size, '\0');
    auto *data = reinterpret_cast<uchar *>(buffer.data());
    if (!record.head().write(data) || !record.writePayload(data + OperationHead::kSize, size))
        return {};
    return buffer;
}

std::unique_ptr<OperationBasic> fromBuffer(const QByteArray &buffer, GraphicList *graphics, GraphicListModel *model,
                                           GraphicList *trash, QString *error)
{
    if (buffer.size() < OperationHead::kSize) {
        setError(error, QStringLiteral("record of %1 bytes is shorter than its head").arg(buffer.size()));
        return nullptr;
    }
    const auto *data = reinterpret_cast<const uchar *>(buffer.constData());
    OperationHead head;
    head.read(data);
    std::unique_ptr<OperationBasic> record = create(head.kind, head.extra, graphics, model, trash);
    if (!record) {
        setError(error, QStringLiteral("no record of kind %1 and extra %2").arg(head.kind).arg(head.extra));
        return nullptr;
    }
    record->applyHead(head);
    if (!record->readPayload(data + OperationHead::kSize, buffer.size() - OperationHead::kSize)) {
        setError(error, QStringLiteral("payload of kind %1 and extra %2 does not read (%3 bytes)")
                            .arg(head.kind)
                            .arg(head.extra)
                            .arg(buffer.size() - OperationHead::kSize));
        return nullptr;
    }
    return record;
}

QString encode(const OperationBasic &record, const QString &key)
{
    const QByteArray buffer = toBuffer(record);
    if (buffer.isEmpty())
        return {};
    QString stored;
    if (!AesCrypto().encrypt(QString::fromLatin1(buffer.toBase64()), stored, key))
        return {};
    return stored;
}

QString encode(const OperationBasic &record)
{
    return encode(record, AppSettings::inkKey());
}

QByteArray decodeBuffer(const QString &stored, const QString &key, QString *error)
{
    QString text;
    if (!AesCrypto().decrypt(stored, text, key)) {
        setError(error, QStringLiteral("record does not decrypt"));
        return {};
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        setError(error, QStringLiteral("record is not base64"));
        return {};
    }
    return *decoded;
}

std::unique_ptr<OperationBasic> decode(const QString &stored, const QString &key, GraphicList *graphics,
                                       GraphicListModel *model, GraphicList *trash, QString *error)
{
    QString reason;
    const QByteArray buffer = decodeBuffer(stored, key, &reason);
    if (buffer.isEmpty()) {
        setError(error, reason.isEmpty() ? QStringLiteral("record is empty") : reason);
        return nullptr;
    }
    return fromBuffer(buffer, graphics, model, trash, error);
}

int restoreLayer(InkItem &layer, const QStringList &stored, const QString &key)
{
    for (int i = 0; i < stored.size(); ++i) {
        QString error;
        std::unique_ptr<OperationBasic> record =
            decode(stored.at(i), key, &layer.graphics(), layer.model(), &layer.trash(), &error);
        if (record && !record->replay())
            error = QStringLiteral("record %1 does not fit the layer").arg(record->number());
        if (!record || !error.isEmpty()) {
            qWarning() << "Ink load:" << error << "- record" << (i + 1) << "of" << stored.size() << "and the"
                       << (stored.size() - i - 1) << "after it skipped";
            return i;
        }
        layer.pushOperation(std::move(record));
    }
    return stored.size();
}

} // namespace OperationStore
