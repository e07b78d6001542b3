#pragma once

// The seat's camera sender as the camera tests see it: what the teacher's watch made it do, and
// what the seat user was told. Prints
//   cameras listed <n>                 each camera list the seat read
//   camera started <0|1> run <run> index <camera index>
//   camera launched run <run>          the stream of that run was told where to go (177)
//   camera view run <run> fits <0|1>   the seat's own camera view showing the camera of that run,
//                                      whether it lies inside the screen (with the program's windows)
//   notice <text>                      what the seat user was told
// With a stale request it plays a late network: once a second run streams, it sends the central
// the 176 of the run before (its number, port and camera, as that run had sent it), as a 176 that
// was held up on the way would arrive; it prints
//   stale sent run <run>

#include "QuickItems.h"

#include "app/AppComposition.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/CameraSlaveModule.h"

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <functional>

class CameraSeatProbe
{
public:
    using Say = std::function<void(const QString &)>;

    CameraSeatProbe(AppComposition &composition, Say say, bool staleRequest)
        : m_module(composition.cameraSlaveModule()), m_link(composition.seatLink()), m_menu(composition.menuTool()),
          m_say(say),
          m_staleRequest(staleRequest)
    {
        QObject::connect(m_module, &CameraSlaveModule::camerasChanged, &m_watch,
                         [this] { m_say(QStringLiteral("cameras listed %1").arg(m_module->cameras().size())); });
        QObject::connect(m_module, &CameraSlaveModule::startedChanged, &m_watch, [this] {
            m_say(QStringLiteral("camera started %1 run %2 index %3")
                      .arg(m_module->started() ? 1 : 0)
                      .arg(m_module->runNumber())
                      .arg(m_module->monitorIndex()));
        });
        QObject::connect(composition.noticeConsole(), &Notice_Floating::notify, &m_watch,
                         [this](const QString &, const QString &text) { m_say(QStringLiteral("notice ") + text); });
        // The request each run sent, as the sender sends it.
        QObject::connect(&m_module->stream(), &VideoSendStream::launched, &m_watch, [this](int run, ushort port) {
            if (m_module->started() && quint32(run) == m_module->runNumber())
                m_requests.append({quint32(run), port, m_module->monitorIndex(), m_module->monitorPostion()});
        });
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] { poll(); });
        m_watch.start(50);
    }

private:
    struct Request
    {
        quint32 run = 0;
        ushort port = 0;
        int index = -1;
        int position = 0;
    };

    void poll()
    {
        sayView();
        const quint32 run = m_module->isLaunched() ? m_module->runNumber() : 0;
        if (run == 0 || run == m_launchedRun)
            return;
        m_launchedRun = run;
        m_say(QStringLiteral("camera launched run %1").arg(run));
        if (!m_staleRequest || m_staleSent)
            return;
        // The run launched before this one.
        const Request *request = nullptr;
        for (const Request &sent : qAsConst(m_requests))
            request = sent.run != run ? &sent : request;
        if (!request)
            return;
        const quint32 staleRun = request->run;
        auto *stale = new CameraRequestCommand;
        stale->head.type = WireConst::CameraRequest;
        stale->head.number = staleRun;
        stale->port = request->port;
        stale->cameraIndex = quint8(request->index + 1);
        stale->cameraPosition = quint8(request->position);
        if (stale->write() && m_link->outbox().post(stale)) {
            m_staleSent = true;
            m_say(QStringLiteral("stale sent run %1").arg(staleRun));
        } else {
            delete stale;
        }
    }

    // The seat's top page shows its own camera while it streams.
    void sayView()
    {
        if (!m_module->started() || m_module->runNumber() == m_viewRun)
            return;
        QQuickWindow *window = m_menu->consoleWindowObject();
        QQuickItem *view = window ? findItem(window->contentItem(), QStringLiteral("cameraMonitorView")) : nullptr;
        QObject *render = view ? view->findChild<QObject *>(QStringLiteral("cameraPreviewRender")) : nullptr;
        if (!render || !render->property("isRendered").toBool())
            return;
        m_viewRun = m_module->runNumber();
        const QRectF at(view->mapToGlobal(QPointF(0, 0)), QSizeF(view->width(), view->height()));
        const bool fits = view->isVisible() && QRectF(window->screen()->geometry()).contains(at);
        m_say(QStringLiteral("camera view run %1 fits %2").arg(m_viewRun).arg(fits ? 1 : 0));
    }

    CameraSlaveModule *m_module;
    SeatLinkWorker *m_link;
    MenuToolPart *m_menu;
    Say m_say;
    bool m_staleRequest;
    bool m_staleSent = false;
    quint32 m_launchedRun = 0;
    quint32 m_viewRun = 0;
    QList<Request> m_requests;
    QTimer m_watch;
};
