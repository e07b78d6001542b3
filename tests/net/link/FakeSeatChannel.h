#pragma once

#include "net/wire/BasicCommand.h"
#include "net/wire/CommandFactory.h"
#include "net/link/ISeatChannel.h"

#include <QByteArray>

#include <mutex>
#include <vector>

// A seat channel without a socket, for driving the link worker's receive step directly from
// test threads: already admitted on its seat, it records what the worker sends it.
class FakeSeatChannel : public ISeatChannel
{
public:
    FakeSeatChannel(const SeatBoxes &boxes, SeatPosition position, int channelId = 1)
        : boxes(boxes), where(position), id(channelId)
    {
    }

    void start(FlushGate *, ISeatClocker *) override {}
    void stop() override {}
    bool isStarted() const override { return true; }
    bool sendNow(BasicCommand *command) override
    {
        if (!command || !command->data || command->length <= 0)
            return false;
        std::lock_guard<std::mutex> lock(mutex);
        sent.emplace_back(reinterpret_cast<const char *>(command->data), command->length);
        return sendWorks;
    }
    int channelId() const override { return id; }
    QString peerAddress() const override { return QStringLiteral("127.0.0.2"); }
    quint16 peerPort() const override { return 40000; }
    QString localAddress() const override { return QStringLiteral("127.0.0.1"); }
    void attachSeat(const SeatBoxes &b, SeatPosition p) override
    {
        boxes = b;
        where = p;
    }
    const SeatBoxes &seat() const override { return boxes; }
    SeatPosition position() const override { return where; }
    int linkNumber() const override { return 1; }
    void setJudging(bool) override {}
    void closeLink() override {}
    bool isClosing() const override { return false; }
    void noteMalformed() override {}

    // Hands one command to the worker's receive step as the channel's framer would.
    template <typename Worker>
    void receive(Worker &worker, BasicCommand &command)
    {
        if (command.write())
            worker.onCommand(this, command.data, command.length);
    }

    std::vector<QByteArray> frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }

    // false: every write reports a broken link (the frame is still recorded).
    bool sendWorks = true;

private:
    SeatBoxes boxes;
    SeatPosition where;
    int id = 0;
    std::mutex mutex;
    std::vector<QByteArray> sent;
};
