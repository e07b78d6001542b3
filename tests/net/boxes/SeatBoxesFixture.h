#pragma once

#include "net/wire/ActivityCommands.h"
#include "net/wire/BasicCommand.h"
#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/wire/DistributeCommands.h"

#include <QString>
#include <QStringList>

// The five outboxes of one seat and a sender that drains them in the channel's order, writing
// down what the seat would receive.
struct SeatBoxes
{
    CallbackDirect direct;
    CallbackVorelind vorelind;
    CallbackState state;
    CallbackCoopName names;
    CallbackSignIn signIn;

    void login(int revision = 0, int linkNumber = 1)
    {
        state.open();
        direct.open(linkNumber);
        vorelind.open();
        names.open(revision);
        signIn.open();
    }

    void logout()
    {
        state.close();
        direct.close();
        vorelind.close();
        names.close();
        signIn.close();
    }

    static QString describe(const BasicCommand *c)
    {
        if (auto *n = dynamic_cast<const CoopNameCommand *>(c)) {
            return QStringLiteral("181 %1.%2 %3 r%4%5")
                .arg(n->position.row)
                .arg(n->position.column)
                .arg(n->name.toString())
                .arg(n->revision)
                .arg(n->flag ? QStringLiteral(" flag") : QString());
        }
        if (auto *i = dynamic_cast<const BasicIntCommand *>(c))
            return QStringLiteral("%1#%2=%3").arg(c->head.type).arg(c->head.number).arg(i->value);
        if (auto *s = dynamic_cast<const DistributeStageCommand *>(c))
            return QStringLiteral("51#%1 stage %2").arg(c->head.number).arg(s->stage);
        if (auto *a = dynamic_cast<const DistributeAttributeCommand *>(c))
            return QStringLiteral("52#%1 file %2").arg(c->head.number).arg(a->fileId);
        return QStringLiteral("%1#%2").arg(c->head.type).arg(c->head.number);
    }

    // What the seat receives until every box is empty. The box keeps the command; a sender
    // copies its block, so the block must be there.
    QStringList drain(int bound = 5000)
    {
        QStringList sent;
        for (int i = 0; i < bound; ++i) {
            if (BasicCommand *c = direct.take()) {
                sent << describe(c);
                delete c;
                continue;
            }
            BasicCommand *c = names.take();
            if (!c)
                c = state.take();
            if (!c)
                c = signIn.take();
            if (!c)
                c = vorelind.take();
            if (!c)
                break;
            if (!c->data || c->length <= 0)
                return sent << QStringLiteral("empty block");
            sent << describe(c);
        }
        return sent;
    }
};

template <typename T>
T *written(T *c)
{
    c->write();
    return c;
}

inline BasicCommand *plain(quint32 code, quint32 number)
{
    auto *c = new BasicCommand;
    c->head.type = code;
    c->head.number = number;
    return written(c);
}

inline BasicIntCommand *intCommand(quint32 code, quint32 number, qint32 value)
{
    auto *c = new BasicIntCommand;
    c->head.type = code;
    c->head.number = number;
    c->value = value;
    return written(c);
}

inline CoopNameCommand *nameCommand(quint8 row, quint8 column, const QString &name, int revision)
{
    auto *c = new CoopNameCommand;
    c->head.type = WireConst::CoopName;
    c->position = SeatPosition(row, column);
    c->name.setText(name);
    c->revision = revision;
    return written(c);
}

inline DistributeStageCommand *stageCommand(quint32 number, quint16 stage, quint16 count)
{
    auto *c = new DistributeStageCommand;
    c->head.type = WireConst::DistributeStage;
    c->head.number = number;
    c->stage = stage;
    c->count = count;
    return written(c);
}

inline DistributeAttributeCommand *attributeCommand(quint32 number, quint32 fileId)
{
    auto *c = new DistributeAttributeCommand;
    c->head.type = WireConst::DistributeAttribute;
    c->head.number = number;
    c->fileId = fileId;
    c->size = 1000;
    c->fileName.setText(QStringLiteral("f%1.bin").arg(fileId));
    return written(c);
}
