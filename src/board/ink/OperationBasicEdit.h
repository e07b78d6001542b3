#pragma once

#include "board/ink/OperationBasic.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>

class GraphicBasicRectangle;
class GraphicCommonLine;
class GraphicCommonRectangle;

// A change to one graphic, at the graphic index. The graphic keeps the states the change
// replaces in its own histories; the record holds the new value, which replay applies as a live
// gesture would and redo hands to the graphic. extra is the subtype.
class OperationBasicEdit : public OperationBasic
{
public:
    enum Subtypes { EditPen = 1, EditFill = 2, EditEraser = 3, EditPosition = 4, EditRotaion = 5, EditDot = 6,
                    EditDiag = 7 };

    int kind() const override { return KindEdit; }
    void discard() override;
    bool replay() override;
    void redo(bool silent) override;
    void undo(bool silent) override;
    QVector<const GraphicBasic *> touched(bool undoing) const override;
    void rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                GraphicList *trash) override;

protected:
    OperationBasicEdit(int subtype, GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    // Whether the record's change applies to this graphic (a fill only to the rectangle family).
    virtual bool fits(GraphicBasic *) const { return true; }
    virtual void replayOn(GraphicBasic *graphic) = 0;
    virtual void redoOn(GraphicBasic *graphic) = 0;
    virtual void undoOn(GraphicBasic *graphic) = 0;

private:
    // The graphic at the index when the change applies to it; otherwise null, with a log line.
    GraphicBasic *target(const char *step) const;
};

// Border or pen width and colour (subtype 1).
class OperationEditPen : public OperationBasicEdit
{
public:
    OperationEditPen(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    void setPen(int width, quint32 colour);
    int width() const { return m_width; }
    quint32 colour() const { return m_colour; }

    int payloadSize() const override { return 8; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;

protected:
    void replayOn(GraphicBasic *graphic) override;
    void redoOn(GraphicBasic *graphic) override;
    void undoOn(GraphicBasic *graphic) override;

private:
    int m_width = 0;
    quint32 m_colour = 0;
};

// Fill colour of a rectangle-family shape (subtype 2).
class OperationEditFill : public OperationBasicEdit
{
public:
    OperationEditFill(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    void setFill(quint32 colour) { m_colour = colour; }
    quint32 colour() const { return m_colour; }

    int payloadSize() const override { return 4; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;

protected:
    bool fits(GraphicBasic *graphic) const override;
    void replayOn(GraphicBasic *graphic) override;
    void redoOn(GraphicBasic *graphic) override;
    void undoOn(GraphicBasic *graphic) override;

private:
    quint32 m_colour = 0;
};

// One eraser gesture across several graphics (subtype 3): for each graphic hit, its row, the
// eraser width and its segments. The stored lists count in 16 bits, the segments of all graphics
// together included, so a record takes at most 65535 graphics and 65535 segments.
class OperationEditEraser : public OperationBasicEdit
{
public:
    static constexpr int kMaxEntries = 0xFFFF;

    OperationEditEraser(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    // False, leaving the record as it was, when the graphic's segments would pass the bound;
    // the gesture then ends this record and goes on in a new one.
    bool addGraphic(int row, int eraserWidth, const QList<QLineF> &segments);
    QList<int> rows() const { return m_rows; }
    QList<int> widths() const { return m_widths; }
    QList<int> counts() const { return m_counts; }
    QList<QLineF> segments() const { return m_segments; }

    void discard() override;
    bool replay() override;
    void redo(bool silent) override;
    void undo(bool silent) override;
    // The lines and shapes it cut: their outlines are cut afresh, edges anywhere included.
    QVector<const GraphicBasic *> touched(bool undoing) const override;
    // Strokes and mosaics change only under the eraser: the sweep of their segments.
    QRectF changedArea() const override;
    void rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                GraphicList *trash) override;
    int payloadSize() const override;
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    void replayOn(GraphicBasic *) override {}
    void redoOn(GraphicBasic *) override {}
    void undoOn(GraphicBasic *) override {}

private:
    QList<int> m_rows;
    QList<int> m_widths;
    QList<int> m_counts;
    QList<QLineF> m_segments;
};

// The graphic's bound position after a move (subtype 4).
//
// Redo puts the box's corner at the stored place. So that a redo after a quarter turn of the
// canvas puts it where the turned canvas has it, the record remembers the graphic's box after
// the move whenever it handles the graphic, and turns that box with the canvas.
class OperationEditPosition : public OperationBasicEdit
{
public:
    OperationEditPosition(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    void setPosition(double x, double y);
    double x() const { return m_x; }
    double y() const { return m_y; }

    int payloadSize() const override { return 16; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    void replayOn(GraphicBasic *graphic) override;
    void redoOn(GraphicBasic *graphic) override;
    void undoOn(GraphicBasic *graphic) override;

private:
    double m_x = 0;
    double m_y = 0;
    QRectF m_box;
    bool m_boxKnown = false;
};

// The rotation in degrees after a turn gesture (subtype 5).
class OperationEditRotaion : public OperationBasicEdit
{
public:
    OperationEditRotaion(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    void setRotation(double rotation) { m_rotation = rotation; }
    double rotation() const { return m_rotation; }

    int payloadSize() const override { return 8; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;

protected:
    void replayOn(GraphicBasic *graphic) override;
    void redoOn(GraphicBasic *graphic) override;
    void undoOn(GraphicBasic *graphic) override;

private:
    double m_rotation = 0;
};

// The new place of one end of a line or arrow (subtype 6): which is 1 for the start, 2 for the
// end.
class OperationEditDot : public OperationBasicEdit
{
public:
    OperationEditDot(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    void setDot(const QPointF &point, int which);
    QPointF point() const { return m_point; }
    int which() const { return m_which; }

    int payloadSize() const override { return 20; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    bool fits(GraphicBasic *graphic) const override;
    void replayOn(GraphicBasic *graphic) override;
    void redoOn(GraphicBasic *graphic) override;
    void undoOn(GraphicBasic *graphic) override;

private:
    QPointF m_point;
    int m_which = 1;
};

// The rectangle of a rectangle-family shape after a resize (subtype 7).
class OperationEditDiag : public OperationBasicEdit
{
public:
    OperationEditDiag(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    void setRect(const QRectF &rect) { m_rect = rect; }
    QRectF rect() const { return m_rect; }

    int payloadSize() const override { return 32; }
    bool writePayload(uchar *buffer, int length) const override;
    bool readPayload(const uchar *buffer, int length) override;
    void turnNinety(int multi, int width, int height) override;

protected:
    bool fits(GraphicBasic *graphic) const override;
    void replayOn(GraphicBasic *graphic) override;
    void redoOn(GraphicBasic *graphic) override;
    void undoOn(GraphicBasic *graphic) override;

private:
    QRectF m_rect;
};
