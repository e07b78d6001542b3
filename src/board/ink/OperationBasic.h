#pragma once

#include "board/ink/InkTypes.h"
#include "board/ink/OperationHead.h"

#include <QRectF>
#include <QVector>

// One change a user made to an ink layer. A record applies its change again (redo), takes it
// back (undo), applies it silently while a layer is rebuilt from storage (replay), releases what
// it holds when it falls off the redo stack (discard), moves to another layer when layers are
// merged (rebind) and writes and reads its byte-packed payload.
//
// A record works on the layer's graphics list, trash list and list model, which it borrows; it
// never owns a graphic in the list. Rows come from the gesture or the stored head and are
// checked against the list before use: a record that does not fit the list changes nothing.
class OperationBasic
{
public:
    enum Kinds { KindAdd = 1, KindEdit = 2, KindDelete = 3, KindLevel = 4 };

    OperationBasic(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);
    OperationBasic(const OperationBasic &) = delete;
    OperationBasic &operator=(const OperationBasic &) = delete;
    virtual ~OperationBasic() = default;

    virtual int kind() const = 0;
    virtual void discard() = 0;
    // False when the record does not fit the layer (a row outside the list, a graphic of another
    // kind); the layer is then left as it was.
    virtual bool replay() = 0;
    virtual void redo(bool silent) = 0;
    virtual void undo(bool silent) = 0;
    virtual void rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                        GraphicList *trash) = 0;
    virtual int payloadSize() const = 0;
    // False when length is below payloadSize() or a list no longer fits its 16-bit count.
    virtual bool writePayload(uchar *buffer, int length) const = 0;
    // False when the payload is shorter than its counts announce, longer than what they
    // announce, or holds a value the record cannot stand for.
    virtual bool readPayload(const uchar *buffer, int length) = 0;

    // The canvas turned by multi quarter turns (width and height after the turn): the
    // coordinates the record holds turn with the graphics, so that a redo after the turn puts
    // the graphic where the turned canvas has it.
    virtual void turnNinety(int multi, int width, int height);
    // Called by the layer when the record is pushed; a record that refers to a graphic which
    // the gesture has just moved notes it here.
    virtual void pushed() {}
    // The graphics the next undo (undoing) or redo of the record changes anywhere, as they stand
    // now in the list or the trash; the surface repaints where they were and where they are
    // after it.
    virtual QVector<const GraphicBasic *> touched(bool undoing) const = 0;
    // Where else an undo or redo of the record changes what is drawn (ink units): the record
    // knows it more closely than by the graphics' whole areas. Empty for most records.
    virtual QRectF changedArea() const { return {}; }

    void setIndexAndExtra(int index, int extra);
    void setIndex(int index) { m_graphicIndex = index; }
    void setGroup(int group) { m_group = group; }
    void setNumber(int number) { m_number = number; }
    int number() const { return m_number; }
    int graphicIndex() const { return m_graphicIndex; }
    int extra() const { return m_extra; }
    int group() const { return m_group; }
    // Number, graphic index and extra from a stored head; the kind is the class's own.
    void applyHead(const OperationHead &head);
    OperationHead head() const;

    GraphicList *graphics() const { return m_graphics; }
    GraphicList *trash() const { return m_trash; }
    GraphicListModel *model() const { return m_model; }

protected:
    // The graphic at row, or null when the row lies outside the list.
    GraphicBasic *graphicAt(int row) const;
    void setLists(GraphicList *graphics, GraphicListModel *model, GraphicList *trash);

    // The model's row signals, left out when silent.
    void beginInsert(bool silent, int row);
    void endInsert(bool silent);
    void beginRemove(bool silent, int row);
    void endRemove(bool silent);
    void rowChanged(bool silent, int row);

    int m_group = 0;
    int m_number = 0;
    int m_graphicIndex = 0;
    int m_extra = 0;
    GraphicList *m_graphics;
    GraphicListModel *m_model;
    GraphicList *m_trash;
};
