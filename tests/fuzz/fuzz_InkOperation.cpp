// fuzz-libs: board
// A stored ink record, as the page loader meets it: the first byte picks the form (even: the
// decoded head and payload; odd: the encrypted stored text). What reads must write back to the
// same bytes; a record of stacking order, deletion or a graphic's style is then replayed, undone
// and redone on a small layer, whose rows it must check before use.
#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicAdd.h"
#include "board/ink/OperationStore.h"

#include <QDebug>


namespace {

void fillLayer(InkItem &layer)
{
    auto line = std::make_unique<OperationAddLine>(&layer.graphics(), layer.model(), &layer.trash());
    line->setIndexAndExtra(-1, GraphicTypeLine);
    line->setLine(6, 0xFF000000u, QLineF(10, 10, 80, 40));
    auto shape = std::make_unique<OperationAddRectangle>(&layer.graphics(), layer.model(), &layer.trash());
    shape->setIndexAndExtra(-1, GraphicTypeRectangle);
    shape->setRectangle(4, 0xFF000000u, 0, QRectF(20, 20, 50, 30));
    if (!line->replay() || !shape->replay())
        __builtin_trap();
    layer.pushOperation(std::move(line));
    layer.pushOperation(std::move(shape));
}

bool cheapToReplay(const OperationBasic &record)
{
    if (record.kind() == OperationBasic::KindDelete || record.kind() == OperationBasic::KindLevel)
        return true;
    // Pen, fill, position and rotation edits; geometry-heavy records are left to the tests.
    return record.kind() == OperationBasic::KindEdit
        && (record.extra() == 1 || record.extra() == 2 || record.extra() == 4 || record.extra() == 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 200000)
        return 0;
    // The records' warnings about rows outside the layer are expected here.
    static const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}), true);
    (void)quiet;

    InkItem layer;
    QByteArray buffer(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (data[0] & 1) {
        buffer = OperationStore::decodeBuffer(QString::fromLatin1(buffer), QStringLiteral("Fz3kQ8"));
        if (buffer.isEmpty())
            return 0;
    }
    std::unique_ptr<OperationBasic> record =
        OperationStore::fromBuffer(buffer, &layer.graphics(), layer.model(), &layer.trash());
    if (!record)
        return 0;
    if (record->payloadSize() != buffer.size() - OperationHead::kSize)
        __builtin_trap();
    if (OperationStore::toBuffer(*record) != buffer)
        __builtin_trap();

    if (!cheapToReplay(*record))
        return 0;
    fillLayer(layer);
    if (!record->replay())
        return 0;
    layer.pushOperation(std::move(record));
    for (int i = 0; i < 3; ++i)
        layer.undo(i == 1);
    for (int i = 0; i < 3; ++i)
        layer.redo(i == 1);
    if (layer.graphicCount() + layer.trash().size() != 2)
        __builtin_trap();
    return 0;
}
