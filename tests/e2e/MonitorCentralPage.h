#pragma once

// The teacher's desktop monitoring through the program's windows, for the monitor tests: actions
// read from a command file (one per line, as the test script appends them) are mouse clicks and
// key strokes sent to the X server (xdotool) where the control is shown: the seat map's tile menu
// "监控", and in a seat's monitor window "允许控制", "分享", "关闭", a click into the picture and
// typed text.
//   watch R C             right click on the seat's tile, then its menu's "监控"
//   control R C           the window's "允许控制" / "禁止控制"
//   click R C XR YR       a click into the window's picture at those fractions of it
//   type R C TEXT         keys typed while the pointer is over the picture
//   share R C | close R C the window's "分享" / "取消分享" and "关闭"
//   frames R C            how many pictures the seat's current stream brought so far
//   quit
// Prints
//   watch R C window <0|1>            whether the seat's monitor window opened
//   picture R C <red> <green> <blue> <file>   a point of the first picture the window shows
//   control R C <0|1>     clicked R C     typed R C     shared R C <status>     closed R C
//   stream R C id <id>                each new stream id of a watched seat
//   frame R C id <id>                 the first picture of each stream
//   frames R C <n>                    (frames) the pictures of its current stream
//   monitor started <0|1> kind <running activity kind>
//   notice <text>                     what the console told the teacher

#include "TeacherHand.h"

#include "app/AppComposition.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/Monitor_VModel.h"
#include "core/MenuToolPart.h"
#include "core/FramelessWindow.h"
#include "share/central/MonitorMasterModule.h"

#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

class MonitorCentralPage
{
public:
    using Say = std::function<void(const QString &)>;

    MonitorCentralPage(AppComposition &composition, const QString &commandFile, const QString &shots, Say say)
        : m_app(composition), m_feed(commandFile), m_shots(shots), m_say(say)
    {
        TeacherHand::reportWatch(composition, composition.monitorMasterModule(), QStringLiteral("monitor"), &m_poll, say);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
        m_poll.start(20);
    }

private:
    struct Seen
    {
        quint32 streamId = 0;
        bool framed = false;
        int frames = 0;
    };

    void poll()
    {
        for (CentralSeat_VModel *seat : m_app.memberPart()->seatList()) {
            const quint32 id = seat->monitor()->streamId();
            Seen &seen = m_seen[seat];
            if (id != 0 && id != seen.streamId) {
                seen = Seen{id, false};
                m_say(QStringLiteral("stream %1 %2 id %3").arg(seat->row()).arg(seat->column()).arg(id));
                QObject::connect(seat->monitor(), &Monitor_VModel::receiveFrame, &m_poll, [this, seat] {
                    Seen &s = m_seen[seat];
                    if (s.streamId == seat->monitor()->streamId())
                        ++s.frames;
                    if (!s.framed && s.streamId == seat->monitor()->streamId()) {
                        s.framed = true;
                        m_say(QStringLiteral("frame %1 %2 id %3").arg(seat->row()).arg(seat->column()).arg(s.streamId));
                    }
                }, Qt::UniqueConnection);
            }
        }
        m_feed.poll([this](const QStringList &words) { run(words); });
    }

    void run(const QStringList &words)
    {
        if (words.size() < 3)
            return;
        const QString verb = words.first();
        const int row = words.at(1).toInt();
        const int column = words.at(2).toInt();
        const QString where = QStringLiteral("%1 %2").arg(row).arg(column);
        CentralSeat_VModel *seat = m_app.memberPart()->seatAt(row, column);
        if (!seat)
            return;
        if (verb == QLatin1String("watch")) {
            watch(seat, where);
        } else if (verb == QLatin1String("control")) {
            TeacherHand::clickNamed(windowOf(seat), QStringLiteral("monitorControlButton"));
            m_say(QStringLiteral("control %1 %2").arg(where).arg(seat->monitor()->controllable() ? 1 : 0));
        } else if (verb == QLatin1String("click") && words.size() >= 5) {
            QQuickWindow *window = windowOf(seat);
            QQuickItem *picture = window ? findItem(window->contentItem(), QStringLiteral("monitorPicture")) : nullptr;
            if (picture) {
                const QPointF point = picture->mapToGlobal(
                    QPointF(picture->width() * words.at(3).toDouble(), picture->height() * words.at(4).toDouble()));
                TeacherHand::clickAt(point);
            }
            m_say(QStringLiteral("clicked %1").arg(where));
        } else if (verb == QLatin1String("type") && words.size() >= 4) {
            if (QQuickWindow *window = windowOf(seat)) {
                // The teacher's keys go to the window in front.
                window->requestActivate();
                TeacherHand::waitFor([window] { return window->isActive(); }, 3000);
                TeacherHand::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), words.at(3)});
                TeacherHand::pause(300);
            }
            m_say(QStringLiteral("typed %1").arg(where));
        } else if (verb == QLatin1String("share")) {
            TeacherHand::clickNamed(windowOf(seat), QStringLiteral("monitorShareButton"));
            m_say(QStringLiteral("shared %1 %2").arg(where).arg(seat->monitor()->status()));
        } else if (verb == QLatin1String("frames")) {
            m_say(QStringLiteral("frames %1 %2").arg(where).arg(m_seen.value(seat).frames));
        } else if (verb == QLatin1String("close")) {
            TeacherHand::clickNamed(windowOf(seat), QStringLiteral("monitorCloseButton"));
            m_say(QStringLiteral("closed %1").arg(where));
        }
    }

    void watch(CentralSeat_VModel *seat, const QString &where)
    {
        QQuickWindow *window = TeacherHand::openSeatWindow(m_app, seat, QStringLiteral("seatMenuMonitor"),
                                                           QStringLiteral("monitorDesktopWindow"), m_slots);
        m_say(QStringLiteral("watch %1 window %2").arg(where).arg(window ? 1 : 0));
        if (!window)
            return;
        ++m_slots;
        QObject *render = window->findChild<QObject *>(QStringLiteral("monitorRender"));
        QQuickItem *picture = findItem(window->contentItem(), QStringLiteral("monitorPicture"));
        if (!render || !picture || !TeacherHand::waitFor([&] { return render->property("isRendered").toBool() && picture->width() > 0; }, 30000)) {
            m_say(QStringLiteral("picture %1 none").arg(where));
            return;
        }
        TeacherHand::pause(1500);
        const QImage shot = window->grabWindow();
        // Off the middle, where the seat's pointer is drawn into its picture.
        const QColor middle = shot.pixelColor(picture->mapToScene(QPointF(picture->width() * 0.3, picture->height() * 0.3)).toPoint());
        const QString file = QStringLiteral("%1/monitor-%2-%3.png").arg(m_shots).arg(seat->row()).arg(seat->column());
        shot.save(file);
        m_say(QStringLiteral("picture %1 %2 %3 %4 %5").arg(where).arg(middle.red()).arg(middle.green()).arg(middle.blue()).arg(file));
    }

    static QQuickWindow *windowOf(CentralSeat_VModel *seat)
    {
        return TeacherHand::seatWindow(QStringLiteral("monitorDesktopWindow"), seat);
    }

    AppComposition &m_app;
    CommandFeed m_feed;
    QString m_shots;
    Say m_say;
    QTimer m_poll;
    QHash<CentralSeat_VModel *, Seen> m_seen;
    int m_slots = 0;
};
