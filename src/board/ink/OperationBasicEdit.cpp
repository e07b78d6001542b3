#include "board/ink/OperationBasicEdit.h"

#include "board/graphics/GraphicBasicRectangle.h"
#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/ink/PayloadCursor.h"

#include <QDebug>
#include <QPainterPath>

// --- common to every Edit ---

OperationBasicEdit::OperationBasicEdit(int subtype, GraphicList *graphics, GraphicListModel *model,
                                       GraphicList *trash)
    : OperationBasic(graphics, model, trash)
{
    m_extra = subtype;
}

GraphicBasic *OperationBasicEdit::target(const char *step) const
{
    GraphicBasic *graphic = graphicAt(m_graphicIndex);
    if (!graphic || !fits(graphic)) {
        qWarning() << "Operation edit" << m_extra << step << ": row" << m_graphicIndex << "does not fit the list of"
                   << (m_graphics ? m_graphics->size() : 0);
        return nullptr;
    }
    return graphic;
}

QVector<const GraphicBasic *> OperationBasicEdit::touched(bool) const
{
    const GraphicBasic *graphic = graphicAt(m_graphicIndex);
    return graphic ? QVector<const GraphicBasic *> {graphic} : QVector<const GraphicBasic *> {};
}

void OperationBasicEdit::discard()
{
    if (GraphicBasic *graphic = graphicAt(m_graphicIndex))
        graphic->dropEraseRedo();
}

bool OperationBasicEdit::replay()
{
    GraphicBasic *graphic = target("replay");
    if (!graphic)
        return false;
    replayOn(graphic);
    return true;
}

void OperationBasicEdit::redo(bool silent)
{
    if (GraphicBasic *graphic = target("redo")) {
        redoOn(graphic);
        rowChanged(silent, m_graphicIndex);
    }
}

void OperationBasicEdit::undo(bool silent)
{
    if (GraphicBasic *graphic = target("undo")) {
        undoOn(graphic);
        rowChanged(silent, m_graphicIndex);
    }
}

void OperationBasicEdit::rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                                GraphicList *trash)
{
    setLists(graphics, model, trash);
    m_graphicIndex += indexShift;
    m_number += numberShift;
}

// --- pen ---

OperationEditPen::OperationEditPen(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditPen, graphics, model, trash)
{
}

void OperationEditPen::setPen(int width, quint32 colour)
{
    m_width = width;
    m_colour = colour;
}

bool OperationEditPen::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.u32(quint32(m_width));
    out.u32(m_colour);
    return out.ok();
}

bool OperationEditPen::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    int width = 0;
    quint32 colour = 0;
    if (!in.u31(width) || !in.u32(colour) || !in.finished())
        return false;
    setPen(width, colour);
    return true;
}

void OperationEditPen::replayOn(GraphicBasic *graphic)
{
    graphic->setPen(m_width, m_colour);
    graphic->endPen(false);
}

void OperationEditPen::redoOn(GraphicBasic *graphic)
{
    graphic->redoPen(m_width, m_colour);
}

void OperationEditPen::undoOn(GraphicBasic *graphic)
{
    graphic->undoPen();
}

// --- fill ---

OperationEditFill::OperationEditFill(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditFill, graphics, model, trash)
{
}

bool OperationEditFill::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.u32(m_colour);
    return out.ok();
}

bool OperationEditFill::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    quint32 colour = 0;
    if (!in.u32(colour) || !in.finished())
        return false;
    m_colour = colour;
    return true;
}

bool OperationEditFill::fits(GraphicBasic *graphic) const
{
    return dynamic_cast<GraphicBasicRectangle *>(graphic) != nullptr;
}

void OperationEditFill::replayOn(GraphicBasic *graphic)
{
    auto *shape = static_cast<GraphicBasicRectangle *>(graphic);
    shape->setFill(m_colour);
    shape->endFill(false);
}

void OperationEditFill::redoOn(GraphicBasic *graphic)
{
    static_cast<GraphicBasicRectangle *>(graphic)->redoFill(m_colour);
}

void OperationEditFill::undoOn(GraphicBasic *graphic)
{
    static_cast<GraphicBasicRectangle *>(graphic)->undoFill();
}

// --- eraser ---

OperationEditEraser::OperationEditEraser(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditEraser, graphics, model, trash)
{
}

bool OperationEditEraser::addGraphic(int row, int eraserWidth, const QList<QLineF> &segments)
{
    if (m_rows.size() >= kMaxEntries || m_segments.size() + segments.size() > kMaxEntries)
        return false;
    m_rows.append(row);
    m_widths.append(eraserWidth);
    m_counts.append(segments.size());
    m_segments.append(segments);
    return true;
}

void OperationEditEraser::discard()
{
    for (int row : qAsConst(m_rows)) {
        if (GraphicBasic *graphic = graphicAt(row))
            graphic->dropEraseRedo();
    }
}

bool OperationEditEraser::replay()
{
    // Every row is checked before the first graphic is touched, so a record that does not fit
    // leaves the layer as it was.
    for (int row : qAsConst(m_rows)) {
        if (!graphicAt(row)) {
            qWarning() << "Operation eraser replay: row" << row << "outside the list of"
                       << (m_graphics ? m_graphics->size() : 0);
            return false;
        }
    }
    int offset = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        GraphicBasic *graphic = graphicAt(m_rows.at(i));
        const int width = m_widths.at(i);
        for (int s = 0; s < m_counts.at(i); ++s) {
            const QLineF &segment = m_segments.at(offset + s);
            const QPolygonF polygon = capsulePolygon(segment, width);
            QPainterPath path;
            path.addPolygon(polygon);
            graphic->erase(polygon, path, segment);
        }
        graphic->endErase(width);
        offset += m_counts.at(i);
    }
    return true;
}

void OperationEditEraser::redo(bool silent)
{
    int offset = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const int count = m_counts.at(i);
        if (GraphicBasic *graphic = graphicAt(m_rows.at(i))) {
            graphic->redoErase(m_widths.at(i), m_segments.mid(offset, count));
            rowChanged(silent, m_rows.at(i));
        }
        offset += count;
    }
}

void OperationEditEraser::undo(bool silent)
{
    for (int row : qAsConst(m_rows)) {
        if (GraphicBasic *graphic = graphicAt(row)) {
            graphic->undoErase();
            rowChanged(silent, row);
        }
    }
}

namespace {

bool changesUnderEraserOnly(const GraphicBasic *graphic)
{
    return graphic->kind() == KindStroke || graphic->kind() == KindMosaic;
}

} // namespace

QVector<const GraphicBasic *> OperationEditEraser::touched(bool) const
{
    QVector<const GraphicBasic *> out;
    for (int row : qAsConst(m_rows)) {
        const GraphicBasic *graphic = graphicAt(row);
        if (graphic && !changesUnderEraserOnly(graphic))
            out.append(graphic);
    }
    return out;
}

QRectF OperationEditEraser::changedArea() const
{
    QRectF area;
    int offset = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const GraphicBasic *graphic = graphicAt(m_rows.at(i));
        const int count = m_counts.at(i);
        if (graphic && changesUnderEraserOnly(graphic)) {
            for (int s = offset; s < offset + count && s < m_segments.size(); ++s)
                area |= capsulePolygon(m_segments.at(s), m_widths.at(i)).boundingRect();
        }
        offset += count;
    }
    return area;
}

void OperationEditEraser::rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                                 GraphicList *trash)
{
    setLists(graphics, model, trash);
    for (int &row : m_rows)
        row += indexShift;
    m_number += numberShift;
}

int OperationEditEraser::payloadSize() const
{
    return 8 + 4 * (m_rows.size() + m_widths.size() + m_counts.size()) + 32 * m_segments.size();
}

bool OperationEditEraser::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    for (const QList<int> *list : {&m_rows, &m_widths, &m_counts}) {
        out.u16(list->size());
        for (int value : *list)
            out.i32(value);
    }
    out.u16(m_segments.size());
    for (const QLineF &segment : m_segments)
        out.line(segment);
    return out.ok();
}

bool OperationEditEraser::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    QList<int> lists[3];
    for (QList<int> &list : lists) {
        int count = 0;
        if (!in.count(count, 4))
            return false;
        list.reserve(count);
        for (int i = 0; i < count; ++i) {
            int value = 0;
            if (!in.u31(value))
                return false;
            list.append(value);
        }
    }
    int segmentCount = 0;
    if (!in.count(segmentCount, 32))
        return false;
    QList<QLineF> segments;
    segments.reserve(segmentCount);
    for (int i = 0; i < segmentCount; ++i) {
        QLineF segment;
        if (!in.line(segment))
            return false;
        segments.append(segment);
    }
    if (!in.finished())
        return false;
    // One width and one segment count per graphic, and the counts share out the segments.
    const QList<int> &counts = lists[2];
    if (lists[0].size() != lists[1].size() || lists[0].size() != counts.size())
        return false;
    qint64 total = 0;
    for (int count : counts)
        total += count;
    if (total != segments.size())
        return false;
    m_rows = lists[0];
    m_widths = lists[1];
    m_counts = counts;
    m_segments = segments;
    return true;
}

void OperationEditEraser::turnNinety(int multi, int width, int height)
{
    const QTransform t = quarterTurn(multi, width, height);
    for (QLineF &segment : m_segments)
        segment = t.map(segment);
}

// --- position ---

OperationEditPosition::OperationEditPosition(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditPosition, graphics, model, trash)
{
}

void OperationEditPosition::setPosition(double x, double y)
{
    m_x = x;
    m_y = y;
    m_boxKnown = false;
}

bool OperationEditPosition::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.f64(m_x);
    out.f64(m_y);
    return out.ok();
}

bool OperationEditPosition::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    double x = 0, y = 0;
    if (!in.f64(x) || !in.f64(y) || !in.finished())
        return false;
    setPosition(x, y);
    return true;
}

void OperationEditPosition::turnNinety(int multi, int width, int height)
{
    const QTransform t = quarterTurn(multi, width, height);
    if (m_boxKnown) {
        m_box = t.mapRect(m_box);
        m_x = m_box.x();
        m_y = m_box.y();
    } else {
        // Without the box (a record not handled since its gesture) only the corner can turn;
        // the next undo takes the box from the turned graphic.
        const QPointF p = t.map(QPointF(m_x, m_y));
        m_x = p.x();
        m_y = p.y();
    }
}

void OperationEditPosition::replayOn(GraphicBasic *graphic)
{
    graphic->moveBy(m_x - graphic->boundX, m_y - graphic->boundY, true);
    graphic->endMove();
    m_box = graphic->bounds();
    m_boxKnown = true;
}

void OperationEditPosition::redoOn(GraphicBasic *graphic)
{
    graphic->redoMove(m_x, m_y);
    m_box = graphic->bounds();
    m_boxKnown = true;
}

void OperationEditPosition::undoOn(GraphicBasic *graphic)
{
    // The graphic stands where the move left it, in the canvas as it is now.
    m_box = graphic->bounds();
    m_boxKnown = true;
    m_x = m_box.x();
    m_y = m_box.y();
    graphic->undoMove();
}

// --- rotation ---

OperationEditRotaion::OperationEditRotaion(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditRotaion, graphics, model, trash)
{
}

bool OperationEditRotaion::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.f64(m_rotation);
    return out.ok();
}

bool OperationEditRotaion::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    double rotation = 0;
    if (!in.f64(rotation) || !in.finished())
        return false;
    m_rotation = rotation;
    return true;
}

void OperationEditRotaion::replayOn(GraphicBasic *graphic)
{
    graphic->rotate(m_rotation);
    graphic->endRotate(false);
}

void OperationEditRotaion::redoOn(GraphicBasic *graphic)
{
    graphic->redoRotate(m_rotation);
}

void OperationEditRotaion::undoOn(GraphicBasic *graphic)
{
    graphic->undoRotate();
}

// --- line end ---

OperationEditDot::OperationEditDot(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditDot, graphics, model, trash)
{
}

void OperationEditDot::setDot(const QPointF &point, int which)
{
    m_point = point;
    m_which = which;
}

bool OperationEditDot::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.point(m_point);
    out.i32(m_which);
    return out.ok();
}

bool OperationEditDot::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    QPointF point;
    int which = 0;
    if (!in.point(point) || !in.u31(which) || !in.finished())
        return false;
    setDot(point, which);
    return true;
}

void OperationEditDot::turnNinety(int multi, int width, int height)
{
    m_point = quarterTurn(multi, width, height).map(m_point);
}

bool OperationEditDot::fits(GraphicBasic *graphic) const
{
    return dynamic_cast<GraphicCommonLine *>(graphic) != nullptr;
}

void OperationEditDot::replayOn(GraphicBasic *graphic)
{
    auto *line = static_cast<GraphicCommonLine *>(graphic);
    const QPointF from = m_which == GraphicCommonLine::StartDot ? line->line().p1() : line->line().p2();
    line->moveDot(m_point.x() - from.x(), m_point.y() - from.y(), m_which);
    line->endDot();
}

void OperationEditDot::redoOn(GraphicBasic *graphic)
{
    static_cast<GraphicCommonLine *>(graphic)->redoDot(m_point, m_which);
}

void OperationEditDot::undoOn(GraphicBasic *graphic)
{
    static_cast<GraphicCommonLine *>(graphic)->undoDot();
}

// --- resize ---

OperationEditDiag::OperationEditDiag(GraphicList *graphics, GraphicListModel *model, GraphicList *trash)
    : OperationBasicEdit(EditDiag, graphics, model, trash)
{
}

bool OperationEditDiag::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.rect(m_rect);
    return out.ok();
}

bool OperationEditDiag::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    QRectF rect;
    if (!in.rect(rect) || !in.finished())
        return false;
    m_rect = rect;
    return true;
}

void OperationEditDiag::turnNinety(int multi, int width, int height)
{
    m_rect = quarterTurn(multi, width, height).mapRect(m_rect);
}

bool OperationEditDiag::fits(GraphicBasic *graphic) const
{
    return dynamic_cast<GraphicCommonRectangle *>(graphic) != nullptr;
}

void OperationEditDiag::replayOn(GraphicBasic *graphic)
{
    auto *shape = static_cast<GraphicCommonRectangle *>(graphic);
    shape->resize(m_rect);
    shape->endResize();
}

void OperationEditDiag::redoOn(GraphicBasic *graphic)
{
    static_cast<GraphicCommonRectangle *>(graphic)->redoResize(m_rect);
}

void OperationEditDiag::undoOn(GraphicBasic *graphic)
{
    static_cast<GraphicCommonRectangle *>(graphic)->undoResize();
}
