#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

class MediaPlayer;
class RawVideoFrame;

// The pictures a media player presents, handed on without copying: every waiting picture is taken
// and shown, and the last one is kept alive until the next was shown, so that the buffer a
// renderer holds stays valid. GUI thread (the receiver of the player's queued `presented`).
class PlayerPictures
{
public:
    using Show = std::function<void(int width, int height, const QByteArray &data)>;

    PlayerPictures();
    ~PlayerPictures();

    void drain(MediaPlayer &player, const Show &show);
    // Drops the kept picture (after the player closed).
    void clear();

private:
    std::unique_ptr<RawVideoFrame> m_last;
};

// Opens a media file on a player the way every owner does: its speaker on the chosen output at
// 48000 Hz, one channel, 16-bit, 20 ms chunks, then the file with sound when the speaker opened,
// picture, hardware decoding and no size limit. openFinished follows.
void openMediaFile(MediaPlayer &player, const QString &path);
