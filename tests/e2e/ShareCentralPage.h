#pragma once

// The console's "同屏" button for the share tests: "share" and "unshare" in the central's command
// file call what the button calls, and what the share does is printed with the machine's
// monotonic clock in ms:
//   share started <0|1> <ms>
//   share stream ssrc <ssrc> group <group> size <w>x<h> bitrate <kbit/s>    at the launch and the end
//   share launched <ms>                    every seat of the roster was told
//   share wish <row> <column> <ms>         a seat asked for a key frame
//   share keyframe <count> <ms>            the encoder made one
//   share stats frames <sent> fps <fps> captured <n> repeated <n> keys again <n>    every second
// The page looks at the share every 100 ms while it runs (the launch and the key frames have no
// signal of their own), and not at all otherwise.

#include "app/AppComposition.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/capture/DesktopCapturer.h"
#include "media/rtp/FrameRateController.h"
#include "net/link/SeatHostWorker.h"
#include "share/central/ScreenShareHelper.h"
#include "share/central/ShareDesktopModule.h"
#include "share/stream/DesktopCaptureLoop.h"

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class ShareCentralPage
{
public:
    using Say = std::function<void(const QString &)>;

    ShareCentralPage(AppComposition &composition, Say say) : m_module(composition.shareDesktopModule()), m_say(say)
    {
        // Every connection ends with the page (its poll timer is their context).
        QObject::connect(m_module, &ShareDesktopModule::startedChanged, &m_poll, [this] {
            m_say(QStringLiteral("share started %1 %2").arg(m_module->started() ? 1 : 0).arg(now()));
            m_launched = false;
            m_keyFrames = 0;
            if (m_module->started())
                m_poll.start(PollMs);
            else
                m_poll.stop();
            sayStream();
        });
        QObject::connect(composition.seatHost(), &SeatHostWorker::keyFrameRefreshed, &m_poll, [this](quint16 seat) {
            if (m_module->started())
                m_say(QStringLiteral("share wish %1 %2 %3").arg(seat >> 8).arg(seat & 0xFF).arg(now()));
        }, Qt::QueuedConnection);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
    }

    // A command of the file; false when it is none of the share's.
    bool run(const QStringList &words)
    {
        if (words.first() == QLatin1String("share"))
            m_module->start();
        else if (words.first() == QLatin1String("unshare"))
            m_module->stop();
        else
            return false;
        return true;
    }

    static qint64 now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    void sayStream()
    {
        if (ScreenShareHelper *helper = m_module->helper())
            m_say(QStringLiteral("share stream ssrc %1 group %2 size %3x%4 bitrate %5")
                      .arg(helper->ssrc())
                      .arg(helper->groupText())
                      .arg(m_module->capturer()->width())
                      .arg(m_module->capturer()->height())
                      .arg(helper->bitrate()));
    }

    void poll()
    {
        ScreenShareHelper *helper = m_module->helper();
        if (!helper)
            return;
        if (!m_launched && helper->isLaunched()) {
            m_launched = true;
            sayStream();
            m_say(QStringLiteral("share launched %1").arg(now()));
        }
        const int keyFrames = helper->stream().keyFrames();
        if (keyFrames > m_keyFrames) {
            m_keyFrames = keyFrames;
            m_say(QStringLiteral("share keyframe %1 %2").arg(keyFrames).arg(now()));
        }
        if (++m_ticks % (1000 / PollMs) == 0 && m_module->captureLoop())
            m_say(QStringLiteral("share stats frames %1 fps %2 captured %3 repeated %4 keys again %5")
                      .arg(helper->stream().framesSent())
                      .arg(m_module->rateController().fps())
                      .arg(m_module->captureLoop()->capturedCount())
                      .arg(m_module->captureLoop()->repeatedCount())
                      .arg(helper->stream().encoder() ? helper->stream().encoder()->keyFramesRepeated() : 0));
    }

    static constexpr int PollMs = 100;

    ShareDesktopModule *m_module;
    Say m_say;
    QTimer m_poll;
    bool m_launched = false;
    int m_keyFrames = 0;
    int m_ticks = 0;
};
