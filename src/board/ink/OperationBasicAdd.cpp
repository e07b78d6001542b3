#include "board/ink/OperationBasicAdd.h"

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicEllipse.h"
#include "board/graphics/GraphicGeometry.h"
#include "board/graphics/GraphicMosaicStroke.h"
#include "board/graphics/GraphicRectangle.h"
#include "board/graphics/GraphicRound.h"
#include "board/graphics/GraphicSquare.h"
#include "board/graphics/GraphicStroke.h"
#include "board/ink/PayloadCursor.h"

#include <QDebug>

namespace {

constexpr int kMaxListEntries = 0xFFFF;

QList<QPointF> turnedPoints(const QList<QPointF> &points, const QTransform &t)
{
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF &p : points)
        out.append(t.map(p));
    return out;
}

} // namespace

// --- common to every Add ---

int OperationBasicAdd::insertRow() const
{
    if (!m_graphics || m_graphicIndex < -1)
        return -1;
    if (m_graphicIndex == -1)
        return m_graphics->size();
    return m_graphicIndex <= m_graphics->size() ? m_graphicIndex : -1;
}

bool OperationBasicAdd::replay()
{
    const int row = insertRow();
    if (row < 0)
        return false;
    std::unique_ptr<GraphicBasic> made = makeGraphic();
    if (!made)
        return false;
    m_graphic = made.release();
    m_graphics->insert(row, m_graphic);
    return true;
}

void OperationBasicAdd::redo(bool silent)
{
    if (!m_graphics || !m_trash || m_trash->isEmpty())
        return;
    const int row = insertRow();
    if (row < 0) {
        qWarning() << "Operation add: row" << m_graphicIndex << "outside the list of" << m_graphics->size();
        return;
    }
    // Its own graphic when known; a record that never handled one takes the newest in the trash.
    GraphicBasic *graphic = m_graphic ? m_graphic : m_trash->last();
    if (!m_trash->removeOne(graphic)) {
        qWarning() << "Operation add: its graphic is not in the trash";
        return;
    }
    m_graphic = graphic;
    beginInsert(silent, row);
    m_graphics->insert(row, graphic);
    endInsert(silent);
}

void OperationBasicAdd::undo(bool silent)
{
    if (!m_graphics || !m_trash)
        return;
    const int row = m_graphicIndex == -1 ? m_graphics->size() - 1 : m_graphicIndex;
    if (row < 0 || row >= m_graphics->size()) {
        qWarning() << "Operation add: row" << m_graphicIndex << "outside the list of" << m_graphics->size();
        return;
    }
    beginRemove(silent, row);
    m_graphic = m_graphics->takeAt(row);
    endRemove(silent);
    m_trash->append(m_graphic);
}

QVector<const GraphicBasic *> OperationBasicAdd::touched(bool undoing) const
{
    const GraphicBasic *graphic = nullptr;
    if (undoing)
        graphic = graphicAt(m_graphicIndex == -1 && m_graphics ? m_graphics->size() - 1 : m_graphicIndex);
    else
        graphic = m_graphic ? m_graphic : (m_trash && !m_trash->isEmpty() ? m_trash->last() : nullptr);
    return graphic ? QVector<const GraphicBasic *> {graphic} : QVector<const GraphicBasic *> {};
}

void OperationBasicAdd::discard()
{
    // Only the record's own graphic is freed: another graphic in the trash still belongs to a
    // record that may bring it back.
    if (m_graphic && m_trash && m_trash->removeOne(m_graphic))
        delete m_graphic;
    m_graphic = nullptr;
}

void OperationBasicAdd::rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                               GraphicList *trash)
{
    setLists(graphics, model, trash);
    if (m_graphicIndex >= 0)
        m_graphicIndex += indexShift;
    m_number += numberShift;
}

// --- stroke ---

void OperationAddStroke::setStroke(int width, quint32 colour, const QList<QPointF> &points,
                                   const QList<double> &pressures)
{
    m_width = width;
    m_colour = colour;
    m_points = points.mid(0, kMaxListEntries);
    m_pressures = pressures.mid(0, kMaxListEntries);
}

int OperationAddStroke::payloadSize() const
{
    return 12 + 16 * m_points.size() + 8 * m_pressures.size();
}

bool OperationAddStroke::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.u32(quint32(m_width));
    out.u32(m_colour);
    out.u16(m_points.size());
    for (const QPointF &p : m_points)
        out.point(p);
    out.u16(m_pressures.size());
    for (double pressure : m_pressures)
        out.f64(pressure);
    return out.ok();
}

bool OperationAddStroke::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    int width = 0, n = 0, m = 0;
    quint32 colour = 0;
    if (!in.u31(width) || !in.u32(colour) || !in.count(n, 16))
        return false;
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        QPointF p;
        if (!in.point(p))
            return false;
        points.append(p);
    }
    if (!in.count(m, 8))
        return false;
    QList<double> pressures;
    pressures.reserve(m);
    for (int i = 0; i < m; ++i) {
        double pressure = 0;
        if (!in.f64(pressure))
            return false;
        pressures.append(pressure);
    }
    if (!in.finished())
        return false;
    setStroke(width, colour, points, pressures);
    return true;
}

void OperationAddStroke::turnNinety(int multi, int width, int height)
{
    m_points = turnedPoints(m_points, quarterTurn(multi, width, height));
}

std::unique_ptr<GraphicBasic> OperationAddStroke::makeGraphic() const
{
    auto stroke = std::make_unique<GraphicStroke>();
    stroke->setWidth(m_width);
    stroke->setColor(m_colour);
    stroke->addPoints(m_points, m_pressures);
    stroke->finish();
    return stroke;
}

// --- line and arrow ---

void OperationAddLine::setLine(int width, quint32 colour, const QLineF &line)
{
    m_width = width;
    m_colour = colour;
    m_line = line;
}

bool OperationAddLine::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.u32(quint32(m_width));
    out.u32(m_colour);
    out.line(m_line);
    return out.ok();
}

bool OperationAddLine::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    int width = 0;
    quint32 colour = 0;
    QLineF line;
    if (!in.u31(width) || !in.u32(colour) || !in.line(line) || !in.finished())
        return false;
    setLine(width, colour, line);
    return true;
}

void OperationAddLine::turnNinety(int multi, int width, int height)
{
    m_line = quarterTurn(multi, width, height).map(m_line);
}

std::unique_ptr<GraphicBasic> OperationAddLine::makeGraphic() const
{
    if (m_extra != GraphicTypeLine && m_extra != GraphicTypeArrow)
        return nullptr;
    auto line = std::make_unique<GraphicCommonLine>(static_cast<GraphicTypes>(m_extra));
    line->setWidth(m_width);
    line->setColor(m_colour);
    line->addPoint(m_line.p1(), 1.0);
    line->addPoint(m_line.p2(), 1.0);
    line->finish();
    return line;
}

// --- rectangle family ---

void OperationAddRectangle::setRectangle(int width, quint32 borderColour, quint32 fillColour, const QRectF &rect)
{
    m_width = width;
    m_borderColour = borderColour;
    m_fillColour = fillColour;
    m_rect = rect;
}

bool OperationAddRectangle::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.u32(quint32(m_width));
    out.u32(m_borderColour);
    out.u32(m_fillColour);
    out.rect(m_rect);
    return out.ok();
}

bool OperationAddRectangle::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    int width = 0;
    quint32 border = 0, fill = 0;
    QRectF rect;
    if (!in.u31(width) || !in.u32(border) || !in.u32(fill) || !in.rect(rect) || !in.finished())
        return false;
    setRectangle(width, border, fill, rect);
    return true;
}

void OperationAddRectangle::turnNinety(int multi, int width, int height)
{
    m_rect = quarterTurn(multi, width, height).mapRect(m_rect);
}

std::unique_ptr<GraphicBasic> OperationAddRectangle::makeGraphic() const
{
    std::unique_ptr<GraphicCommonRectangle> shape;
    switch (m_extra) {
    case GraphicTypeRectangle:
        shape = std::make_unique<GraphicRectangle>();
        break;
    case GraphicTypeSquare:
        shape = std::make_unique<GraphicSquare>();
        break;
    case GraphicTypeEllipse:
        shape = std::make_unique<GraphicEllipse>();
        break;
    case GraphicTypeRound:
        shape = std::make_unique<GraphicRound>();
        break;
    default:
        return nullptr;
    }
    shape->setWidth(m_width);
    shape->setColor(m_borderColour);
    shape->setFillColor(m_fillColour);
    shape->addPoint(m_rect.topLeft(), 1.0);
    shape->addPoint(QPointF(m_rect.x() + m_rect.width(), m_rect.y() + m_rect.height()), 1.0);
    shape->finish();
    return shape;
}

// --- mosaic ---

void OperationAddMosaicStroke::setMosaic(int width, const QList<QPointF> &points)
{
    m_width = width;
    m_points = points.mid(0, kMaxListEntries);
}

int OperationAddMosaicStroke::payloadSize() const
{
    return 6 + 16 * m_points.size();
}

bool OperationAddMosaicStroke::writePayload(uchar *buffer, int length) const
{
    PayloadWriter out(buffer, length);
    out.u32(quint32(m_width));
    out.u16(m_points.size());
    for (const QPointF &p : m_points)
        out.point(p);
    return out.ok();
}

bool OperationAddMosaicStroke::readPayload(const uchar *buffer, int length)
{
    PayloadReader in(buffer, length);
    int width = 0, n = 0;
    if (!in.u31(width) || !in.count(n, 16))
        return false;
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        QPointF p;
        if (!in.point(p))
            return false;
        points.append(p);
    }
    if (!in.finished())
        return false;
    setMosaic(width, points);
    return true;
}

void OperationAddMosaicStroke::turnNinety(int multi, int width, int height)
{
    m_points = turnedPoints(m_points, quarterTurn(multi, width, height));
}

std::unique_ptr<GraphicBasic> OperationAddMosaicStroke::makeGraphic() const
{
    auto mosaic = std::make_unique<GraphicMosaicStroke>();
    mosaic->setWidth(m_width);
    for (const QPointF &p : m_points)
        mosaic->addPoint(p, 1.0);
    mosaic->finish();
    return mosaic;
}
