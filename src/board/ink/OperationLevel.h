#pragma once

#include "board/ink/OperationBasic.h"

// A graphic moved in the stacking order, from the graphic index (the row before) to extra (the
// row after). No payload.
class OperationLevel : public OperationBasic
{
public:
    using OperationBasic::OperationBasic;

    int kind() const override { return KindLevel; }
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

private:
    bool fits() const;
    void move(int from, int to, bool silent);
};
