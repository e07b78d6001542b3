#pragma once

#include "FakeScreenGrabber.h"
#include "TemporaryHome.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "core/StorageGlobal.h"
#include "files/link/FtpHostWorker.h"
#include "media/capture/DesktopCapturer.h"
#include "net/link/ISeatClocker.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/StreamCommands.h"
#include "share/central/ShareDesktopModule.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// One command as the seat's activity box holds it.
struct BoxedCommand
{
    quint32 code = 0;
    quint32 number = 0;
    qint64 value = 0;
    quint32 ssrc = 0;
    quint16 payloadSize = 0;
    quint32 group = 0;
    quint16 seatCount = 0;
};

// A class session on the loopback (the link server started, no seat linked) with a roster of seats
// whose activity boxes are open as a linked seat's are, the file host's seat tables, and the
// desktop share over a fake monitor the test paints. HOME is a temporary folder for the process,
// so the settings file is the test's own.
struct ShareCentralRig
{
    struct Clocker : ISeatClocker
    {
        qint64 identity() override { return 1; }
        qint64 clockMSecs() override { return 1700000000000LL; }
    };

    explicit ShareCentralRig(int seatCount = 3)
        : files(QStringLiteral("127.0.0.1"), 0, folder.path(), folder.path(), QStringLiteral("Seat_%1_%2"), &seatHost)
    {
        rootDataInTemporaryHome();
        QFile::remove(StorageGlobal::instance().configFilePath());
        QList<CentralSeat_VModel *> seats;
        for (int i = 0; i < seatCount; ++i) {
            auto *tile = new CentralSeat_VModel;
            tile->setRow(1);
            tile->setColumn(i + 1);
            tile->vorelind().open();
            seats << tile;
        }
        roster.setSeats(seats);
        tiles = seats;
        share.setMulticastIp(QStringLiteral("127.0.0.1"));
        share.setCapturerFactory([this] {
            return std::make_unique<DesktopCapturer>(
                [this] { return std::make_unique<FakeScreenGrabber>(320, 240, &screen); });
        });
    }
    ~ShareCentralRig()
    {
        share.stop();
        seatHost.stop();
        seatHost.clearSeats();
        roster.clearSeats();
    }

    bool startSession() { return seatHost.start(QStringLiteral("127.0.0.1"), 10, 10, &clocker, nullptr); }

    // The tile's seat as the link server holds an admitted one linked from `address`, so that the
    // session's address book names it. Before startSession.
    void linkSeat(CentralSeat_VModel *tile, const QString &address, int channelId)
    {
        tile->context().open(channelId);
        tile->context().peerAddress = address;
        seatHost.addSeat(tile->position(), tile, &tile->context(), &tile->direct(), &tile->vorelind(),
                         &tile->state(), &tile->coopName(), &tile->signIn());
    }

    // What the seat's activity box holds now, in sending order.
    static QList<BoxedCommand> drain(CentralSeat_VModel *tile)
    {
        QList<BoxedCommand> out;
        while (BasicCommand *c = tile->vorelind().take()) {
            BoxedCommand b;
            b.code = c->head.type;
            b.number = c->head.number;
            if (auto *i = dynamic_cast<BasicIntCommand *>(c))
                b.value = i->value;
            if (auto *s = dynamic_cast<ScreenShareCommand *>(c)) {
                b.ssrc = s->ssrc;
                b.payloadSize = s->port;
                b.group = s->groupAddress;
                b.seatCount = s->seatCount;
            }
            out << b;
        }
        return out;
    }

    QTemporaryDir folder;
    Clocker clocker;
    SeatHostWorker seatHost{(1u << 16) | 6u, 2u << 16};
    MemberPart roster{&seatHost};
    FtpHostWorker files;
    FakeScreenGrabber::State screen;
    ShareDesktopModule share{&seatHost, &files, &roster};
    QList<CentralSeat_VModel *> tiles;
};
