#pragma once

#include "board/ink/OperationBasic.h"

// A graphic taken out of the list (it waits in the trash while the record is done). The
// record keeps a (borrowed) pointer to that graphic, so that undo brings back exactly it even
// when other graphics went to the trash after it. No payload.
class OperationDelete : public OperationBasic
{
public:
    using OperationBasic::OperationBasic;

    int kind() const override { return KindDelete; }
    void discard() override {}
    bool replay() override;
    void redo(bool silent) override;
    void undo(bool silent) override;
    QVector<const GraphicBasic *> touched(bool undoing) const override;
    void rebind(int indexShift, int numberShift, GraphicList *graphics, GraphicListModel *model,
                GraphicList *trash) override;
    int payloadSize() const override { return 0; }
    bool writePayload(uchar *, int) const override { return true; }
    bool readPayload(const uchar *, int length) override { return length == 0; }
    // The deleting gesture has just put the graphic at the end of the trash.
    void pushed() override;

    GraphicBasic *graphic() const { return m_graphic; }

private:
    bool takeOut(bool silent);

    GraphicBasic *m_graphic = nullptr;
};
