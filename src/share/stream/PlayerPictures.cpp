#include "share/stream/PlayerPictures.h"

#include "media/audio/AudioSpeaker.h"
#include "media/codec/RawVideoFrame.h"
#include "media/player/MediaPlayer.h"

PlayerPictures::PlayerPictures() = default;
PlayerPictures::~PlayerPictures() = default;

void PlayerPictures::drain(MediaPlayer &player, const Show &show)
{
    while (RawVideoFrame *frame = player.takeFrame()) {
        std::unique_ptr<RawVideoFrame> taken(frame);
        show(frame->width, frame->height,
             QByteArray::fromRawData(reinterpret_cast<const char *>(frame->data), frame->size));
        m_last = std::move(taken); // the previous picture goes only now
    }
}

void PlayerPictures::clear()
{
    m_last.reset();
}

void openMediaFile(MediaPlayer &player, const QString &path)
{
    AudioSpeaker *speaker = player.audioSpeaker();
    const bool sound = speaker->open(speaker->audioOutputIndex(), 48000, 1, false, 20);
    const int channels = sound ? speaker->channelCount() : 0;
    const int rate = sound ? speaker->sampleRate() : 0;
    const int format = sound ? (speaker->sampleFormatIsFloat() ? 3 : 1) : -1;
    player.open(path, 0, sound, channels, rate, format, true, true, 0, 0, 0);
}
