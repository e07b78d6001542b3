#include "board/ink/InkItem.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicEllipse.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicRectangle.h"
#include "board/graphics/GraphicRound.h"
#include "board/graphics/GraphicSquare.h"
#include "board/graphics/GraphicStroke.h"

#include <QAbstractListModel>

InkItem::InkItem(QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<GraphicListModel>(&m_graphics))
{
}

InkItem::~InkItem()
{
    // Records first (they only borrow graphics), then the graphics, then the model.
    m_redoStack.clear();
    m_undoStack.clear();
    qDeleteAll(m_graphics);
    m_graphics.clear();
    qDeleteAll(m_trash);
    m_trash.clear();
    m_model.reset();
}

void InkItem::setCanUndo(bool can)
{
    if (m_canUndo == can)
        return;
    m_canUndo = can;
    emit canUndoChanged();
}

void InkItem::setCanRedo(bool can)
{
    if (m_canRedo == can)
        return;
    m_canRedo = can;
    emit canRedoChanged();
}

void InkItem::pushOperation(std::unique_ptr<OperationBasic> record)
{
    if (!record)
        return;
    if (record->number() > 0) {
        m_counter = record->number();
    } else {
        ++m_counter;
        record->setNumber(m_counter);
    }
    record->pushed();
    m_undoStack.push_back(std::move(record));
    setCanUndo(true);
    dropRedoStack(true);
    setCanRedo(false);
}

void InkItem::dropRedoStack(bool discard)
{
    // The redo stack's oldest record sits at its bottom (the first undone is pushed first).
    if (discard) {
        for (auto &record : m_redoStack)
            record->discard();
    }
    m_redoStack.clear();
}

bool InkItem::undo(bool silent)
{
    if (m_undoStack.empty())
        return false;
    std::unique_ptr<OperationBasic> record = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    record->undo(silent);
    m_redoStack.push_back(std::move(record));
    setCanRedo(true);
    setCanUndo(!m_undoStack.empty());
    return true;
}

bool InkItem::redo(bool silent)
{
    if (m_redoStack.empty())
        return false;
    std::unique_ptr<OperationBasic> record = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    record->redo(silent);
    m_undoStack.push_back(std::move(record));
    setCanUndo(true);
    setCanRedo(!m_redoStack.empty());
    return true;
}

int InkItem::undoTopGroup() const
{
    return m_undoStack.empty() ? 0 : m_undoStack.back()->group();
}

int InkItem::redoTopGroup() const
{
    return m_redoStack.empty() ? 0 : m_redoStack.back()->group();
}

bool InkItem::clear()
{
    const bool held = !m_undoStack.empty() || !m_redoStack.empty();
    dropRedoStack(false);
    m_undoStack.clear();
    setCanRedo(false);
    setCanUndo(false);
    qDeleteAll(m_graphics);
    m_graphics.clear();
    qDeleteAll(m_trash);
    m_trash.clear();
    if (held) {
        m_model->beginResetModel();
        m_model->endResetModel();
    }
    m_counter = 0;
    // Open gestures pointed into the emptied lists.
    m_drawing = InkDrawing(this);
    m_motion = InkMotion(this);
    m_rotation = InkRotation(this);
    m_endpoint = InkEndpoint(this);
    m_border = InkBorder(this);
    m_fill = InkFill(this);
    m_level = InkLevel(this);
    m_selectedGraphic = nullptr;
    setSelectedIndex(-1);
    return held;
}

bool InkItem::turnNinety(int multi, int width, int height)
{
    for (GraphicBasic *graphic : qAsConst(m_graphics))
        graphic->turnNinety(multi, width, height);
    for (GraphicBasic *graphic : qAsConst(m_trash))
        graphic->turnNinety(multi, width, height);
    for (auto &record : m_undoStack)
        record->turnNinety(multi, width, height);
    for (auto &record : m_redoStack)
        record->turnNinety(multi, width, height);
    return !m_graphics.isEmpty() || !m_trash.isEmpty();
}

QVariant InkItem::graphicList() const
{
    return QVariant::fromValue(static_cast<QAbstractListModel *>(m_model.get()));
}

void InkItem::setSelectedIndex(int index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

void InkItem::setOpacityHalf(bool half)
{
    m_opacityHalf = half;
    emit opacityHalfChanged();
}

void InkItem::setEditable(bool editable)
{
    m_editable = editable;
    emit editableChanged();
}

void InkItem::setChecked(bool checked)
{
    m_checked = checked;
    emit checkedChanged();
}

std::unique_ptr<GraphicBasic> InkItem::createGraphic(int graphicType)
{
    switch (graphicType) {
    case GraphicTypePen:
        return std::make_unique<GraphicStroke>();
    case GraphicTypeLine:
        return std::make_unique<GraphicCommonLine>(GraphicTypeLine);
    case GraphicTypeArrow:
        return std::make_unique<GraphicCommonLine>(GraphicTypeArrow);
    case GraphicTypeRectangle:
        return std::make_unique<GraphicRectangle>();
    case GraphicTypeSquare:
        return std::make_unique<GraphicSquare>();
    case GraphicTypeEllipse:
        return std::make_unique<GraphicEllipse>();
    case GraphicTypeRound:
        return std::make_unique<GraphicRound>();
    case GraphicTypeMosaic:
        return std::make_unique<GraphicMosaicStroke>();
    default:
        return nullptr;
    }
}

bool InkItem::completePendingEdits(IInkManager *manager)
{
    // Each runs: one finished edit does not keep the others open.
    const bool fill = m_fill.selectFillCompleted();
    const bool border = m_border.selectBorderCompleted(manager);
    const bool level = m_level.selectLevelCompleted();
    const bool spin = m_rotation.selectSpinCompleted();
    return fill || border || level || spin;
}

InkItem::RecordStack InkItem::takeUndoStack()
{
    RecordStack taken = std::move(m_undoStack);
    m_undoStack.clear();
    setCanUndo(false);
    return taken;
}

void InkItem::dropRedo()
{
    dropRedoStack(false);
    setCanRedo(false);
}
