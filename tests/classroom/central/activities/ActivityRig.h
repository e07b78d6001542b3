#pragma once

#include "CentralSessionFixture.h"

#include "core/Notice_Floating.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/WireConst.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

// One command as a seat would receive it.
struct Sent
{
    quint32 code = 0;
    quint32 number = 0;
    qint64 value = 0;                 // the value of an int command, the clock of 93
    QString text;                     // 82, 92 (topic), 112
    std::vector<quint8> options;      // 94, 98
    QStringList optionTexts;          // 92
    quint32 recordNumber = 0;         // 81, 91, 111, 191
    quint32 round = 0;                // 81, 91, 111, 191
    quint32 pictureId = 0;            // 81, 91, 111
    quint32 minCount = 0, maxCount = 0, seconds = 0;
};

// The activity modules of a central session whose link server listens on the loopback, with the
// roster's seats online and their activity, sign-in and state boxes open as a linked seat's are,
// so that what each seat would receive can be read back in order.
struct ActivityRig
{
    explicit ActivityRig(int seatCount, int onlineCount = -1)
    {
        QList<QPair<int, int>> places;
        for (int i = 0; i < seatCount; ++i)
            places << qMakePair(1 + i / 10, 1 + i % 10);
        tiles = s.seat(places);
        for (int i = 0; i < tiles.size(); ++i) {
            tiles.at(i)->setOnline(onlineCount < 0 || i < onlineCount);
            tiles.at(i)->vorelind().open();
            tiles.at(i)->signIn().open();
            tiles.at(i)->state().open();
        }
        s.seatHost.start(QStringLiteral("127.0.0.1"), 10, 10, &s.env.log, &s.netHost);
        for (ActivityRunner *r : {&s.vote.runner(), &s.trueOrFalse.runner(), &s.responder.runner(),
                                  &s.signIn.runner()})
            r->setNotice(&notice);
    }
    ~ActivityRig()
    {
        s.seatHost.stop();
        s.roster.clearSeats();
    }

    // What the seat's activity box (or sign-in, or state box) holds now, in sending order.
    static QList<Sent> drain(CentralSeat_VModel *tile, int box = 0)
    {
        QList<Sent> out;
        for (;;) {
            BasicCommand *c = box == 0 ? tile->vorelind().take() : box == 1 ? tile->signIn().take() : tile->state().take();
            if (!c)
                break;
            Sent s;
            s.code = c->head.type;
            s.number = c->head.number;
            if (auto *i = dynamic_cast<BasicIntCommand *>(c))
                s.value = i->value;
            if (auto *l = dynamic_cast<BasicInt64Command *>(c))
                s.value = l->value;
            if (auto *t = dynamic_cast<BasicStringCommand *>(c))
                s.text = t->text.toString();
            if (auto *a = dynamic_cast<VoteAnswerCommand *>(c))
                s.options = a->options;
            if (auto *g = dynamic_cast<AnswerGeneralCommand *>(c)) {
                s.recordNumber = g->recordNumber;
                s.round = g->round;
                s.pictureId = g->pictureId;
            }
            if (auto *g = dynamic_cast<SignInCommand *>(c)) {
                s.recordNumber = g->recordNumber;
                s.round = g->round;
            }
            if (auto *v = dynamic_cast<VoteContentCommand *>(c)) {
                s.text = v->topic.toString();
                for (const TextStream &o : v->options)
                    s.optionTexts << o.toString();
                s.minCount = v->minCount;
                s.maxCount = v->maxCount;
                s.seconds = v->answerSeconds;
            }
            if (auto *b = dynamic_cast<TrueOfFalseBeginCommand *>(c)) {
                s.value = b->hostClock;
                s.seconds = b->answerSeconds;
            }
            out << s;
        }
        return out;
    }

    static QList<quint32> codes(const QList<Sent> &sent)
    {
        QList<quint32> out;
        for (const Sent &s : sent)
            out << s.code;
        return out;
    }

    // Codes the first seat was sent since the last call.
    QList<quint32> sentCodes(int seat = 0) { return codes(drain(tiles.at(seat))); }
    void drainAll()
    {
        for (CentralSeat_VModel *t : qAsConst(tiles))
            drain(t);
    }

    // An answer and its rank notice, queued as the link accepts them.
    void queue(int seat, BasicCommand *command) { QVERIFY(tiles.at(seat)->context().inbound().push(command)); }
    // number -1: the running activity's.
    void voteAnswer(int seat, std::vector<quint8> options, int rank, qint64 number = -1)
    {
        auto *a = new VoteAnswerCommand;
        a->head.type = WireConst::VoteAnswer;
        a->head.number = number >= 0 ? quint32(number) : quint32(s.seatHost.vorelindNumber());
        a->options = std::move(options);
        a->time = s.env.now;
        queue(seat, a);
        queue(seat, rankNotice(WireConst::VoteReply, rank, a->head.number));
    }
    BasicIntCommand *rankNotice(quint32 code, int value, qint64 number = -1)
    {
        auto *n = new BasicIntCommand;
        n->head.type = code;
        n->head.number = number >= 0 ? quint32(number) : quint32(s.seatHost.vorelindNumber());
        n->value = value;
        n->time = s.env.now;
        return n;
    }
    void tick() { s.service.dispatch(); }

    CentralSession s;
    QList<CentralSeat_VModel *> tiles;
    Notice_Floating notice;
};
