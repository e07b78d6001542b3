#pragma once

#include "board/ink/OperationBasic.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>

// A new graphic. The graphic lives in the layer's list while the record is done and in the
// trash while it is undone; the record keeps a (borrowed) pointer to it once it has handled it,
// so that undo and redo move exactly this graphic even when other graphics went to the trash in
// between. A graphic index of -1 appends at the end.
class OperationBasicAdd : public OperationBasic
{
public:
    int kind() const override { return KindAdd; }
    void discard() override;
    bool replay() override;
    void redo(bool silent) override;
    void undo(bool silent) override;
    QVector<const GraphicBasic *> touched(bool undoing) const override;
    void rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                GraphicList *trash) override;

    // The record's graphic once the record has replayed, undone or redone it; null before.
    GraphicBasic *graphic() const { return m_graphic; }

protected:
    using OperationBasic::OperationBasic;

    // The graphic the payload describes, or null when extra names no graphic of this class.
    virtual std::unique_ptr<GraphicBasic> makeGraphic() const = 0;

private:
    // The row the graphic goes to: the index, or the end for -1; -1 when the index lies beyond
    // the end or below -1.
    int insertRow() const;

    GraphicBasic *m_graphic = nullptr;
};

// A pen stroke (graphicType 1): width, colour, the points and one pressure per point.
class OperationAddStroke : public OperationBasicAdd
{
public:
    using OperationBasicAdd::OperationBasicAdd;

    void setStroke(int width, quint32 colour, const QList<QPointF> &points, const QList<double> &pressures);
    int width() const { return m_width; }
    quint32 colour() const { return m_colour; }
    QList<QPointF> points() const { return m_points; }
    QList<double> pressures() const { return m_pressures; }

    int payloadSize() const override;
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    std::unique_ptr<GraphicBasic> makeGraphic() const override;

private:
    int m_width = 0;
    quint32 m_colour = 0;
    QList<QPointF> m_points;
    QList<double> m_pressures;
};

// A line (graphicType 2) or an arrow (3): width, colour and the two ends.
class OperationAddLine : public OperationBasicAdd
{
public:
    using OperationBasicAdd::OperationBasicAdd;

    void setLine(int width, quint32 colour, const QLineF &line);
    int width() const { return m_width; }
    quint32 colour() const { return m_colour; }
    QLineF line() const { return m_line; }

    int payloadSize() const override { return 40; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    std::unique_ptr<GraphicBasic> makeGraphic() const override;

private:
    int m_width = 0;
    quint32 m_colour = 0;
    QLineF m_line;
};

// A rectangle (6), square (7), ellipse (8) or circle (9): border width and colour, fill colour
// and the rectangle.
class OperationAddRectangle : public OperationBasicAdd
{
public:
    using OperationBasicAdd::OperationBasicAdd;

    void setRectangle(int width, quint32 borderColour, quint32 fillColour, const QRectF &rect);
    int width() const { return m_width; }
    quint32 borderColour() const { return m_borderColour; }
    quint32 fillColour() const { return m_fillColour; }
    QRectF rect() const { return m_rect; }

    int payloadSize() const override { return 44; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    std::unique_ptr<GraphicBasic> makeGraphic() const override;

private:
    int m_width = 0;
    quint32 m_borderColour = 0;
    quint32 m_fillColour = 0;
    QRectF m_rect;
};

// A mosaic stroke (graphicType 10): the cell size and the points.
class OperationAddMosaicStroke : public OperationBasicAdd
{
public:
    using OperationBasicAdd::OperationBasicAdd;

    void setMosaic(int width, const QList<QPointF> &points);
    int width() const { return m_width; }
    QList<QPointF> points() const { return m_points; }

    int payloadSize() const override;
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    std::unique_ptr<GraphicBasic> makeGraphic() const override;

private:
    int m_width = 0;
    QList<QPointF> m_points;
};
