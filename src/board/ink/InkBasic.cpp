#include "board/ink/InkBasic.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicStroke.h"
#include "board/ink/InkItem.h"

std::unique_ptr<OperationBasicAdd> InkBasic::addRecordFor(const GraphicBasic *graphic) const
{
    GraphicList *graphics = &m_ink->graphics();
    GraphicList *trash = &m_ink->trash();
    GraphicListModel *model = m_ink->model();
    std::unique_ptr<OperationBasicAdd> record;
    switch (graphic->kind()) {
    case KindStroke: {
        const auto *stroke = static_cast<const GraphicStroke *>(graphic);
        auto add = std::make_unique<OperationAddStroke>(graphics, model, trash);
        add->setStroke(stroke->width(), stroke->color(), stroke->points(), stroke->pressures());
        record = std::move(add);
        break;
    }
    case KindMosaic: {
        const auto *mosaic = static_cast<const GraphicMosaicStroke *>(graphic);
        auto add = std::make_unique<OperationAddMosaicStroke>(graphics, model, trash);
        add->setMosaic(mosaic->width(), mosaic->points());
        record = std::move(add);
        break;
    }
    case KindRectangle: {
        const auto *shape = static_cast<const GraphicCommonRectangle *>(graphic);
        auto add = std::make_unique<OperationAddRectangle>(graphics, model, trash);
        add->setRectangle(shape->width(), shape->color(), shape->fillColor(), shape->rect());
        record = std::move(add);
        break;
    }
    case KindLine: {
        const auto *line = static_cast<const GraphicCommonLine *>(graphic);
        auto add = std::make_unique<OperationAddLine>(graphics, model, trash);
        add->setLine(line->width(), line->color(), line->line());
        record = std::move(add);
        break;
    }
    default:
        return nullptr;
    }
    record->setIndexAndExtra(-1, graphic->graphicType);
    return record;
}

void InkBasic::announceLastRow() const
{
    const int row = m_ink->graphicCount() - 1;
    m_ink->model()->beginInsertRows(QModelIndex(), row, row);
    m_ink->model()->endInsertRows();
}

void InkBasic::rowChanged(int row) const
{
    m_ink->model()->rowChanged(row);
}
