#pragma once

// The seat's live video as the student sees and hears it, for the live video tests: the program's
// console window with its top page, which opens the full-screen live view, the pictures the module
// hands to that view and the sound its player writes. Prints, with the machine's monotonic clock in
// ms:
//   live started <0|1> <ms>            the activity (161, and its end)
//   live displayed <0|1> <ms>          a stream playing on this seat (162)
//   live window <0|1>                  the full-screen view opening and closing
//   live sound devices <n>             the player's list of sound outputs, once it has one
//   live sound <0|1>                   whether the stream's sound plays
//   live picture <ms>                  the first picture of each stream
//   live flash <ms>                    each white picture shown after one that was not
//   live white <ms> <luma>             the same, with the picture's mean luma (a film may tell its
//                                      flashes apart by their shade)
//   live tone <ms>                     each loud sound after at least 200 ms of quiet, when it
//                                      reaches the output (written + what the output still held)
//   live gap <ms> ms until <ms>        no picture for that long (at least GapMs)
//   live summary presented <n> seconds <s> fps <f> longest gap <ms> late <n>
//                                      at the end of each stream (late: pictures the player left
//                                      out, as the one after them was due already)
//   live stall <ms> ms until <ms>      the main thread did not come round for that long
//   live sound pause <ms> ms until <ms>
//                                      the player wrote no sound for that long (at least QuietMs),
//                                      until it wrote again or the stream ended
//   live sound counts underruns <n> longest dry <ms> waits <n> longest wait <ms> jumps <n>
//       later underruns <n> longest <ms> written <ms> gaps <n>
//                                      the player's sound of that stream (RtpPlayer::SoundCounts;
//                                      later: from its first half second on)
//   live sound written <n> file <wav> blocks <n> hole <ms>
//                                      once the n-th stream has stopped, with a place for the sound
//                                      (writtenPrefix): the sound its player wrote, as a mono WAV
//                                      (WrittenSound), the blocks, and the longest hole in their
//                                      timeline. What the program produced, whether or not the seat's
//                                      sound server got the CPU in time to play it.

#include "app/AppComposition.h"
#include "core/MenuToolPart.h"
#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/stream/RtpPlayer.h"
#include "share/seat/VideoLivePresentModule.h"

#include "FlashLuma.h"
#include "WrittenSound.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <QVector>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class LiveSeatView
{
public:
    using Say = std::function<void(const QString &)>;

    static constexpr double LoudDb = -40.0;
    static constexpr qint64 QuietMs = 200;
    static constexpr qint64 StallMs = 500;
    static constexpr qint64 GapMs = 1500;

    // writtenPrefix: each stream's written sound goes to <writtenPrefix><n>.wav; empty: not kept.
    LiveSeatView(AppComposition &composition, Say say, bool windows, QString writtenPrefix = {})
        : m_module(composition.videoLivePresentModule()), m_say(say), m_writtenPrefix(std::move(writtenPrefix))
    {
        if (windows)
            composition.menuTool()->toConsole();
        QObject::connect(m_module, &VideoLivePresentModule::startedChanged, &m_watch, [this] {
            m_say(QStringLiteral("live started %1 %2").arg(m_module->started() ? 1 : 0).arg(now()));
        });
        QObject::connect(m_module, &VideoLivePresentModule::displayedChanged, &m_watch, [this] {
            m_say(QStringLiteral("live displayed %1 %2").arg(m_module->displayed() ? 1 : 0).arg(now()));
            if (m_module->displayed()) {
                m_say(QStringLiteral("live sound %1").arg(m_module->soundOn() ? 1 : 0));
                m_presented = 0;
                m_longestGap = 0;
            } else {
                summary();
                // The module stops its player once it has said so: what it wrote is whole then.
                QTimer::singleShot(0, &m_watch, [this] { saveWritten(); });
            }
        });
        QObject::connect(m_module, &VideoLivePresentModule::receiveFrame, &m_watch,
                         [this](int width, int height, const QByteArray &data) { noteFrame(width, height, data); });
        // The player's thread measures every block it writes; a loud one after quiet is an onset.
        RtpPlayer *player = m_module->rtpPlayer();
        QObject::connect(player->volumeControl(), &VolumeControl::levelChanged, player->volumeControl(), [this, player] {
            const qint64 at = now();
            const bool loud = player->volumeControl()->level() >= LoudDb;
            std::lock_guard<std::mutex> lock(m_toneMutex);
            if (m_lastWritten > 0 && at - m_lastWritten >= QuietMs)
                m_pauses << qMakePair(at - m_lastWritten, at);
            m_lastWritten = at;
            if (loud && m_quietSince != 0 && at - m_quietSince >= QuietMs)
                m_tones << at + player->audioSpeaker()->bufferedUSecs() / 1000;
            if (loud)
                m_quietSince = 0;
            else if (m_quietSince == 0)
                m_quietSince = at;
        }, Qt::DirectConnection);
        if (!m_writtenPrefix.isEmpty()) {
            // The tap shares what it fills: the player may outlive this view.
            player->setSoundTap([written = m_written, player](const unsigned char *data, int length, double ptsMs) {
                std::lock_guard<std::mutex> lock(written->mutex);
                if (!written->sound) {
                    const AudioSpeaker *speaker = player->audioSpeaker();
                    written->sound = std::make_unique<WrittenSound>(speaker->sampleRate(), speaker->channelCount(),
                                                                    speaker->sampleFormatIsFloat());
                }
                written->sound->add(data, length, std::llround(ptsMs));
            });
        }
        m_watch.setInterval(20);
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] { poll(); });
        m_watch.start();
    }

    void summary()
    {
        {
            // A pause that lasts to the stream's end.
            const qint64 at = now();
            std::lock_guard<std::mutex> lock(m_toneMutex);
            if (m_lastWritten > 0 && at - m_lastWritten >= QuietMs)
                m_pauses << qMakePair(at - m_lastWritten, at);
            m_lastWritten = 0;
        }
        sayPauses();
        if (m_presented == 0)
            return;
        const double seconds = double(m_lastShown - m_firstShown) / 1000.0;
        m_say(QStringLiteral("live summary presented %1 seconds %2 fps %3 longest gap %4 late %5")
                  .arg(m_presented)
                  .arg(seconds, 0, 'f', 2)
                  .arg(seconds > 0 ? double(m_presented - 1) / seconds : 0.0, 0, 'f', 1)
                  .arg(m_longestGap)
                  .arg(m_module->rtpPlayer()->latePictures()));
        const RtpPlayer::SoundCounts sound = m_module->rtpPlayer()->soundCounts();
        m_say(QStringLiteral("live sound counts underruns %1 longest dry %2 waits %3 longest wait %4 jumps %5 "
                             "later underruns %6 longest %7 written %8 gaps %9")
                  .arg(sound.underruns)
                  .arg(sound.longestDryMs)
                  .arg(sound.waits)
                  .arg(sound.longestWaitMs)
                  .arg(sound.jumps)
                  .arg(sound.laterUnderruns)
                  .arg(sound.laterLongestDryMs)
                  .arg(sound.writtenMs)
                  .arg(sound.gaps));
        m_presented = 0;
    }

    // Saves the sound written since the last save, if any (live sound written).
    void saveWritten()
    {
        std::unique_ptr<WrittenSound> written;
        {
            std::lock_guard<std::mutex> lock(m_written->mutex);
            written.swap(m_written->sound);
        }
        if (!written)
            return;
        ++m_streamsWritten;
        const QString wav = m_writtenPrefix + QString::number(m_streamsWritten) + QStringLiteral(".wav");
        if (!written->save(wav)) {
            m_say(QStringLiteral("live sound written %1 failed %2").arg(m_streamsWritten).arg(wav));
            return;
        }
        m_say(QStringLiteral("live sound written %1 file %2 blocks %3 hole %4")
                  .arg(m_streamsWritten)
                  .arg(wav)
                  .arg(written->slices())
                  .arg(written->longestHoleMs(), 0, 'f', 1));
    }

    static qint64 now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    void noteFrame(int width, int height, const QByteArray &data)
    {
        const qint64 at = now();
        if (m_presented == 0) {
            m_firstShown = at;
            m_say(QStringLiteral("live picture %1").arg(at));
        } else {
            m_longestGap = qMax(m_longestGap, at - m_lastShown);
            if (at - m_lastShown >= GapMs)
                m_say(QStringLiteral("live gap %1 ms until %2").arg(at - m_lastShown).arg(at));
        }
        m_lastShown = at;
        ++m_presented;
        const int mean = sparseLumaMean(width, height, data);
        if (mean < 0)
            return;
        const bool white = mean > 200;
        if (white && !m_white) {
            m_say(QStringLiteral("live flash %1").arg(at));
            m_say(QStringLiteral("live white %1 %2").arg(at).arg(mean));
        }
        m_white = white;
    }
    void poll()
    {
        // The program's main thread runs the seat's dispatch of the central's orders; a long
        // stall there delays them (a repair peer among them).
        const qint64 at = now();
        if (m_lastPoll > 0 && at - m_lastPoll >= StallMs)
            m_say(QStringLiteral("live stall %1 ms until %2").arg(at - m_lastPoll).arg(at));
        m_lastPoll = at;
        const int devices = m_module->rtpPlayer()->audioSpeaker()->outputDeviceCount();
        if (devices != m_devices) {
            m_devices = devices;
            m_say(QStringLiteral("live sound devices %1").arg(devices));
        }
        QVector<qint64> tones;
        {
            std::lock_guard<std::mutex> lock(m_toneMutex);
            tones.swap(m_tones);
        }
        for (qint64 tone : tones)
            m_say(QStringLiteral("live tone %1").arg(tone));
        sayPauses();
        bool open = false;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            open = open || (window->objectName() == QLatin1String("videoLiveWindow") && window->isVisible());
        if (open != m_windowOpen) {
            m_windowOpen = open;
            m_say(QStringLiteral("live window %1").arg(open ? 1 : 0));
        }
    }

    void sayPauses()
    {
        QVector<QPair<qint64, qint64>> pauses;
        {
            std::lock_guard<std::mutex> lock(m_toneMutex);
            pauses.swap(m_pauses);
        }
        for (const auto &pause : pauses)
            m_say(QStringLiteral("live sound pause %1 ms until %2").arg(pause.first).arg(pause.second));
    }

    VideoLivePresentModule *m_module;
    Say m_say;
    QTimer m_watch;
    int m_devices = -1;
    bool m_windowOpen = false;
    bool m_white = false;
    // Guards the four below, which the player's thread writes.
    std::mutex m_toneMutex;
    qint64 m_quietSince = 1;
    QVector<qint64> m_tones;
    qint64 m_lastWritten = 0; // when the player last wrote sound, 0: not in this stream yet
    QVector<QPair<qint64, qint64>> m_pauses; // (length, end) in ms
    const QString m_writtenPrefix;
    // The sound of the stream playing now, which the player's thread fills.
    struct Written
    {
        std::mutex mutex; // guards sound
        std::unique_ptr<WrittenSound> sound;
    };
    const std::shared_ptr<Written> m_written = std::make_shared<Written>();
    int m_streamsWritten = 0;
    int m_presented = 0;
    qint64 m_firstShown = 0;
    qint64 m_lastShown = 0;
    qint64 m_longestGap = 0;
    qint64 m_lastPoll = 0;
};
