#pragma once

// The teacher's camera windows and camera page, for the camera tests: actions read from a command
// file (one per line, as the test script appends them) are mouse clicks sent to the X server
// (xdotool) where the control is shown: the seat map's tile menu "摄像头", the camera window's
// chooser, "查询" and "关闭", and the console's camera page with "视像展台" and "停止".
//   watch R C             right click on the seat's tile, then its menu's "摄像头"
//   camera R C N          the window's chooser, its Nth camera
//   picture R C NAME      the window's picture once shown, saved as NAME.png in the shot folder
//   query R C | close R C the window's "查询" and "关闭"
//   page                  the console's camera page ("摄像" in its navigation)
//   present | pagestop    the page's "视像展台" and "停止"
//   quit
// Prints
//   watch R C window <0|1>            whether the seat's camera window opened
//   chosen R C <camera index>         the chooser's choice as the seat tile took it
//   picture R C <width> <height> <file> | picture R C none <file>
//                                     the picture the window shows (cut out of the window, at the
//                                     size the stream has), once it shows one
//   queried R C     closed R C
//   cameras R C <count> <names as the chooser shows them, separated by |>
//                                     each camera list a seat reported
//   stream R C id <id> camera <index> each new stream id of a watched seat and its camera
//   camera started <0|1> kind <running activity kind>
//   page cameras <n>                  the camera page's list, once read
//   present sharing <0|1>             page stopped sharing <0|1>
//   notice <text>                     what the console told the teacher

#include "TeacherHand.h"

#include "app/AppComposition.h"
#include "classroom/central/roster/CameraDevice_VModel.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "share/central/CameraMasterModule.h"
#include "share/central/ShareCameraModule.h"

#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <cmath>
#include <functional>

class CameraCentralPage
{
public:
    using Say = std::function<void(const QString &)>;

    CameraCentralPage(AppComposition &composition, const QString &commandFile, const QString &shots, Say say)
        : m_app(composition), m_share(composition.shareCameraModule()), m_feed(commandFile), m_shots(shots), m_say(say)
    {
        TeacherHand::reportWatch(composition, composition.cameraMasterModule(), QStringLiteral("camera"), &m_poll, say);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
        m_poll.start(20);
    }

private:
    void poll()
    {
        for (CentralSeat_VModel *seat : m_app.memberPart()->seatList()) {
            MonitorCamera_VModel *tile = seat->monitorCamera();
            if (!m_listened.contains(seat)) {
                m_listened.insert(seat);
                QObject::connect(tile, &MonitorCamera_VModel::camerasChanged, &m_poll, [this, seat] { sayCameras(seat); });
                sayCameras(seat);
            }
            const quint32 id = tile->streamId();
            if (id != 0 && id != m_streams.value(seat)) {
                m_streams.insert(seat, id);
                m_say(QStringLiteral("stream %1 %2 id %3 camera %4")
                          .arg(seat->row())
                          .arg(seat->column())
                          .arg(id)
                          .arg(tile->cameraMonitorIndex()));
            }
        }
        m_feed.poll([this](const QStringList &words) { run(words); });
    }

    void sayCameras(CentralSeat_VModel *seat)
    {
        const QList<CameraDevice_VModel *> &cameras = seat->monitorCamera()->cameraList();
        if (cameras.isEmpty())
            return;
        QStringList names;
        for (CameraDevice_VModel *camera : cameras)
            names << camera->displayName();
        m_say(QStringLiteral("cameras %1 %2 %3 %4")
                  .arg(seat->row())
                  .arg(seat->column())
                  .arg(cameras.size())
                  .arg(names.join(QLatin1Char('|'))));
    }

    void run(const QStringList &words)
    {
        const QString verb = words.value(0);
        if (verb == QLatin1String("page")) {
            openPage();
            return;
        }
        if (verb == QLatin1String("present")) {
            TeacherHand::clickNamed(console(), QStringLiteral("presentButton"));
            TeacherHand::waitFor([this] { return m_share->started(); }, 10000);
            m_say(QStringLiteral("present sharing %1").arg(m_share->started() ? 1 : 0));
            return;
        }
        if (verb == QLatin1String("pagestop")) {
            TeacherHand::clickNamed(console(), QStringLiteral("stopButton"));
            TeacherHand::waitFor([this] { return !m_share->started(); }, 10000);
            m_say(QStringLiteral("page stopped sharing %1").arg(m_share->started() ? 1 : 0));
            return;
        }
        if (words.size() < 3)
            return;
        CentralSeat_VModel *seat = m_app.memberPart()->seatAt(words.at(1).toInt(), words.at(2).toInt());
        if (!seat)
            return;
        const QString where = QStringLiteral("%1 %2").arg(seat->row()).arg(seat->column());
        if (verb == QLatin1String("watch")) {
            watch(seat, where);
        } else if (verb == QLatin1String("camera") && words.size() >= 4) {
            choose(seat, words.at(3).toInt());
            m_say(QStringLiteral("chosen %1 %2").arg(where).arg(seat->monitorCamera()->cameraIndex()));
        } else if (verb == QLatin1String("picture") && words.size() >= 4) {
            picture(seat, where, words.at(3));
        } else if (verb == QLatin1String("query")) {
            TeacherHand::clickNamed(windowOf(seat), QStringLiteral("queryButton"));
            m_say(QStringLiteral("queried %1").arg(where));
        } else if (verb == QLatin1String("close")) {
            TeacherHand::clickNamed(windowOf(seat), QStringLiteral("closeButton"));
            m_say(QStringLiteral("closed %1").arg(where));
        }
    }

    void watch(CentralSeat_VModel *seat, const QString &where)
    {
        QQuickWindow *window = TeacherHand::openSeatWindow(m_app, seat, QStringLiteral("seatMenuCamera"),
                                                           QStringLiteral("monitorCameraWindow"), 0);
        m_say(QStringLiteral("watch %1 window %2").arg(where).arg(window ? 1 : 0));
    }

    // The chooser opens its list; the teacher clicks the camera's row.
    void choose(CentralSeat_VModel *seat, int index)
    {
        QQuickWindow *window = windowOf(seat);
        if (!window || !TeacherHand::clickNamed(window, QStringLiteral("cameraChooser")))
            return;
        const QString row = QStringLiteral("cameraChoice%1").arg(index);
        QQuickItem *item = nullptr;
        if (TeacherHand::waitFor([&] { return (item = TeacherHand::visibleNamed(window, row)) != nullptr; }, 5000))
            TeacherHand::clickItem(item);
    }

    // What the window shows of the seat's camera: the picture as the output fits it, cut out of the
    // window and brought back to the stream's size.
    void picture(CentralSeat_VModel *seat, const QString &where, const QString &name)
    {
        QQuickWindow *window = windowOf(seat);
        QObject *render = window ? window->findChild<QObject *>(QStringLiteral("cameraRender")) : nullptr;
        QQuickItem *output = window ? findItem(window->contentItem(), QStringLiteral("cameraOutput")) : nullptr;
        const auto shown = [&] {
            return render->property("isRendered").toBool() && render->property("width").toInt() > 0
                   && output->property("pictureScale").toReal() > 0;
        };
        const QString file = QStringLiteral("%1/%2.png").arg(m_shots, name);
        if (!render || !output || !TeacherHand::waitFor(shown, 60000)) {
            m_say(QStringLiteral("picture %1 none %2").arg(where, file));
            return;
        }
        // A few pictures more, so that the first key frame's blur is gone.
        TeacherHand::pause(1500);
        const int width = render->property("width").toInt();
        const int height = render->property("height").toInt();
        const qreal scale = output->property("pictureScale").toReal();
        const QPointF at = output->mapToScene(QPointF(output->property("pictureX").toReal(),
                                                      output->property("pictureY").toReal()));
        const qreal ratio = window->effectiveDevicePixelRatio();
        const QRect cut(int(std::ceil(at.x() * ratio)), int(std::ceil(at.y() * ratio)),
                        int(std::floor(width * scale * ratio)), int(std::floor(height * scale * ratio)));
        const QImage shot = window->grabWindow().copy(cut).scaled(width, height, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
        if (!shot.save(file)) {
            m_say(QStringLiteral("picture %1 none %2").arg(where, file));
            return;
        }
        m_say(QStringLiteral("picture %1 %2 %3 %4").arg(where).arg(width).arg(height).arg(file));
    }

    // The console's navigation to the camera page; the page reads this PC's cameras.
    void openPage()
    {
        QQuickWindow *window = console();
        TeacherHand::clickNamed(window, QStringLiteral("consoleNav3"));
        QQuickItem *chooser = nullptr;
        const auto listed = [&] {
            QQuickItem *busy = window ? findItem(window->contentItem(), QStringLiteral("cameraPageBusy")) : nullptr;
            chooser = window ? TeacherHand::visibleNamed(window, QStringLiteral("cameraPageChooser")) : nullptr;
            return busy && !busy->isVisible() && chooser && chooser->property("count").toInt() > 0;
        };
        TeacherHand::waitFor(listed, 30000);
        m_say(QStringLiteral("page cameras %1").arg(chooser ? chooser->property("count").toInt() : 0));
    }

    QQuickWindow *console() const { return m_app.menuTool()->consoleWindowObject(); }
    static QQuickWindow *windowOf(CentralSeat_VModel *seat)
    {
        return TeacherHand::seatWindow(QStringLiteral("monitorCameraWindow"), seat);
    }

    AppComposition &m_app;
    ShareCameraModule *m_share;
    CommandFeed m_feed;
    QString m_shots;
    Say m_say;
    QTimer m_poll;
    QSet<CentralSeat_VModel *> m_listened;
    QHash<CentralSeat_VModel *, quint32> m_streams;
};
