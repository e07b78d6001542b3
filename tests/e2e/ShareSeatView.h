#pragma once

// The seat's share as the student sees it, for the share tests: the program's console window with
// its top page, which opens the full-screen share view, and a reader of the frame counter
// (ShareCounter.h) in every picture the presenter hands to that view. Prints
//   share started <0|1> <ms>          the presenter starting and stopping
//   share window <0|1>                the full-screen view opening and closing
//   shown <counter> <ms>              the first time each counter value is shown
//   picture <counter> <ms>            every picture, -1 for one whose counter does not read
//                                     (only after everyPicture(): a still screen shows one value)
//   share summary seen <n> first <f> last <l> missing <m> unreadable <u> broken <b> rebuilt <r>
//   share frames presented <n> span <frames from the first presented to the last>
// with the machine's monotonic clock in ms. "missing" counts counter steps never shown between the
// first and the last one shown; "unreadable" pictures whose counter could not be read (torn).

#include "ShareCounter.h"

#include "app/AppComposition.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "share/seat/SharePresentModule.h"

#include <QGuiApplication>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <functional>

class ShareSeatView
{
public:
    using Say = std::function<void(const QString &)>;

    // With windows the console opens (the program's QML is loaded); without, only the pictures are
    // read.
    ShareSeatView(AppComposition &composition, Say say, bool windows)
        : m_module(composition.sharePresentModule()), m_say(say)
    {
        if (windows)
            composition.menuTool()->toConsole();
        QObject::connect(m_module, &SharePresentModule::startedChanged, &m_watch, [this] {
            m_say(QStringLiteral("share started %1 %2").arg(m_module->started() ? 1 : 0).arg(now()));
            // Each share ends with its own summary.
            if (!m_module->started())
                summary();
        });
        QObject::connect(m_module, &SharePresentModule::receiveFrame, &m_watch, [this](int width, int height, const QByteArray &data) {
            noteFrame(m_module->stream().lastFrameNumber());
            const int value = ShareCounter::readI420(width, height, reinterpret_cast<const uint8_t *>(data.constData()));
            if (m_everyPicture)
                m_say(QStringLiteral("picture %1 %2").arg(value).arg(now()));
            if (value < 0) {
                ++m_unreadable;
                return;
            }
            if (!m_seen.contains(value)) {
                m_seen.insert(value);
                m_say(QStringLiteral("shown %1 %2").arg(value).arg(now()));
            }
        });
        m_watch.setInterval(50);
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            const bool open = shareWindowOpen();
            if (open != m_windowOpen) {
                m_windowOpen = open;
                m_say(QStringLiteral("share window %1").arg(open ? 1 : 0));
            }
            if (m_module->started() && m_module->stream().receiver().videoStore()) {
                m_broken = m_module->stream().receiver().videoStore()->brokenCount();
                m_rebuilt = m_module->stream().receiver().videoStore()->rebuiltCount();
            }
        });
        m_watch.start();
    }

    void everyPicture() { m_everyPicture = true; }

    void summary()
    {
        if (m_frames == 0 && m_seen.isEmpty())
            return;
        int first = -1;
        int last = -1;
        for (int v : m_seen) {
            first = first < 0 ? v : qMin(first, v);
            last = qMax(last, v);
        }
        const int missing = first < 0 ? 0 : (last - first + 1) - m_seen.size();
        m_say(QStringLiteral("share summary seen %1 first %2 last %3 missing %4 unreadable %5 broken %6 rebuilt %7")
                  .arg(m_seen.size())
                  .arg(first)
                  .arg(last)
                  .arg(missing)
                  .arg(m_unreadable)
                  .arg(m_broken)
                  .arg(m_rebuilt));
        m_say(QStringLiteral("share frames presented %1 span %2").arg(m_frames).arg(m_frames ? m_lastFrame - m_firstFrame + 1 : 0));
        m_seen.clear();
        m_unreadable = 0;
        m_frames = 0;
    }

    static qint64 now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    // Frame numbers are 16 bits; a presenter restarts them with every stream.
    void noteFrame(quint16 number)
    {
        if (m_frames == 0 || m_module->stream().runNumber() != m_run) {
            m_run = m_module->stream().runNumber();
            m_frames = 0;
            m_firstFrame = m_lastFrame = number;
        } else {
            m_lastFrame += qint16(quint16(number - quint16(m_lastFrame)));
        }
        ++m_frames;
    }
    bool shareWindowOpen() const
    {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("screenShareWindow") && window->isVisible())
                return true;
        return false;
    }
    SharePresentModule *m_module;
    Say m_say;
    QSet<int> m_seen;
    int m_unreadable = 0;
    int m_broken = 0;
    int m_rebuilt = 0;
    bool m_windowOpen = false;
    bool m_everyPicture = false;
    int m_run = 0;
    int m_frames = 0;
    qint64 m_firstFrame = 0;
    qint64 m_lastFrame = 0;
    QTimer m_watch;
};
