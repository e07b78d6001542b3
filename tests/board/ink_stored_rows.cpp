// Writes the given ink key into the settings of a fresh data root (HOME is the caller's) and
// prints, one per line, the stored texts of a fixed set of operation records, encrypted under
// the key the settings hold. check_stored_rows.py opens them with openssl and python's struct.

#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicAdd.h"
#include "board/ink/OperationBasicEdit.h"
#include "board/ink/OperationLevel.h"
#include "board/ink/OperationStore.h"
#include "core/ConfigHelper.h"
#include "core/StorageGlobal.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: ink_stored_rows <ink key>\n";
        return 2;
    }
    StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
    ConfigHelper keys(QMetaEnum::fromType<ConfigHelper::KeysInfoTypes>(), ConfigHelper::processSettingsFile());
    if (!keys.write(ConfigHelper::KeysInfoTypes::InkKey, QString::fromUtf8(argv[1]), true))
        return 1;

    InkItem layer;
    GraphicList *graphics = &layer.graphics();
    GraphicList *trash = &layer.trash();
    std::vector<std::unique_ptr<OperationBasic>> records;

    auto stroke = std::make_unique<OperationAddStroke>(graphics, layer.model(), trash);
    stroke->setIndexAndExtra(-1, GraphicTypePen);
    stroke->setStroke(8, 0xFFED1C24u, {{1.5, 2.5}, {3, 4}, {10, -2}}, {1.0, 0.5, 0.25});
    records.push_back(std::move(stroke));

    auto line = std::make_unique<OperationAddLine>(graphics, layer.model(), trash);
    line->setIndexAndExtra(-1, GraphicTypeArrow);
    line->setLine(6, 0xFF3F48CCu, QLineF(30, 80, 150, 90));
    records.push_back(std::move(line));

    auto eraser = std::make_unique<OperationEditEraser>(graphics, layer.model(), trash);
    eraser->setIndex(0);
    eraser->addGraphic(0, 20, {QLineF(0, 0, 10, 0)});
    eraser->addGraphic(1, 30, {QLineF(5, 5, 6, 6), QLineF(7, 7, 8, 8)});
    records.push_back(std::move(eraser));

    auto position = std::make_unique<OperationEditPosition>(graphics, layer.model(), trash);
    position->setIndex(1);
    position->setPosition(12.5, -3);
    records.push_back(std::move(position));

    auto level = std::make_unique<OperationLevel>(graphics, layer.model(), trash);
    level->setIndexAndExtra(0, 1);
    records.push_back(std::move(level));

    QTextStream out(stdout);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i]->setNumber(int(i) + 1);
        const QString stored = OperationStore::encode(*records[i]);
        if (stored.isEmpty())
            return 1;
        out << stored << '\n';
    }
    return 0;
}
