#pragma once

// Small layers for the record, layer and replay tests: graphics are added the way a loaded page
// adds them (replay, then push), and a layer's whole visible state is taken as a list of texts
// so that two states compare with one QCOMPARE.

#include "board/graphics/GraphicCommonLine.h"
#include "board/graphics/GraphicCommonRectangle.h"
#include "board/graphics/GraphicPaint.h"
#include "board/graphics/GraphicRectangle.h"
#include "board/ink/InkItem.h"
#include "board/ink/OperationBasicAdd.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace InkFixture {

constexpr quint32 kRed = 0xFFED1C24u;
constexpr quint32 kBlue = 0xFF3F48CCu;
constexpr quint32 kGreen = 0xFF22B14Cu;

template<typename T>
QList<T> repeated(int count, const T &value)
{
    QList<T> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(value);
    return list;
}

template<typename Record>
std::unique_ptr<Record> record(InkItem &layer)
{
    return std::make_unique<Record>(&layer.graphics(), layer.model(), &layer.trash());
}

inline std::unique_ptr<OperationAddStroke> strokeRecord(InkItem &layer, const QList<QPointF> &points, int width = 8)
{
    auto add = record<OperationAddStroke>(layer);
    add->setIndexAndExtra(-1, GraphicTypePen);
    add->setStroke(width, kRed, points, repeated<double>(points.size(), 1.0));
    return add;
}

inline std::unique_ptr<OperationAddLine> lineRecord(InkItem &layer, const QLineF &line, int type = GraphicTypeLine)
{
    auto add = record<OperationAddLine>(layer);
    add->setIndexAndExtra(-1, type);
    add->setLine(6, kBlue, line);
    return add;
}

inline std::unique_ptr<OperationAddRectangle> rectRecord(InkItem &layer, const QRectF &rect,
                                                         int type = GraphicTypeRectangle)
{
    auto add = record<OperationAddRectangle>(layer);
    add->setIndexAndExtra(-1, type);
    add->setRectangle(6, kBlue, kGreen, rect);
    return add;
}

// Replays the record onto the layer and pushes it, as a page load does.
inline bool applyRecord(InkItem &layer, std::unique_ptr<OperationBasic> record)
{
    if (!record->replay())
        return false;
    layer.pushOperation(std::move(record));
    return true;
}

// A layer with a stroke (row 0), a line (row 1) and a rectangle (row 2).
inline void fillThree(InkItem &layer)
{
    applyRecord(layer, strokeRecord(layer, {{20, 20}, {60, 30}, {100, 25}}));
    applyRecord(layer, lineRecord(layer, QLineF(30, 80, 150, 90)));
    applyRecord(layer, rectRecord(layer, QRectF(110, 40, 60, 40)));
}

// What a person sees of a graphic, and which graphic it is.
inline QString describe(const GraphicBasic *g)
{
    QImage image(220, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintGraphic(&painter, g, false, 1.0);
    }
    const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
    QString text = QStringLiteral("%1 type %2 bounds %3,%4 %5x%6 colour %7 width %8 erased %9 picture %10")
                       .arg(quintptr(g), 0, 16)
                       .arg(int(g->graphicType))
                       .arg(g->boundX, 0, 'f', 6)
                       .arg(g->boundY, 0, 'f', 6)
                       .arg(g->boundWidth, 0, 'f', 6)
                       .arg(g->boundHeight, 0, 'f', 6)
                       .arg(g->color(), 8, 16)
                       .arg(g->width())
                       .arg(g->eraseCounts().size())
                       .arg(QString::fromLatin1(QCryptographicHash::hash(pixels, QCryptographicHash::Md5).toHex()));
    if (auto *shape = dynamic_cast<const GraphicBasicRectangle *>(g))
        text += QStringLiteral(" fill %1").arg(shape->fillColor(), 8, 16);
    if (auto *rotated = dynamic_cast<const GraphicRectangle *>(g))
        text += QStringLiteral(" rotation %1").arg(rotated->rotation(), 0, 'f', 6);
    if (auto *line = dynamic_cast<const GraphicCommonLine *>(g))
        text += QStringLiteral(" line %1,%2 %3,%4")
                    .arg(line->line().x1(), 0, 'f', 6)
                    .arg(line->line().y1(), 0, 'f', 6)
                    .arg(line->line().x2(), 0, 'f', 6)
                    .arg(line->line().y2(), 0, 'f', 6);
    return text;
}

// The graphics list, then the trash, one line per graphic.
inline QStringList state(InkItem &layer)
{
    QStringList lines;
    for (const GraphicBasic *g : layer.graphics())
        lines << QStringLiteral("list ") + describe(g);
    for (const GraphicBasic *g : layer.trash())
        lines << QStringLiteral("trash ") + describe(g);
    return lines;
}

} // namespace InkFixture
