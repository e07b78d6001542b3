#include "media/MediaQmlTypes.h"

#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "media/stream/RtpPlayer.h"

#include <QAbstractVideoSurface>
#include <QtQml>

void registerMediaQmlTypes()
{
    qRegisterMetaType<QAbstractVideoSurface *>("QAbstractVideoSurface*");
    qmlRegisterType<YUV420_Render>("YUV420_Render", 1, 0, "YUV420_Render");
    qmlRegisterType<MediaPlayer>("MediaPlayer", 1, 0, "MediaPlayer");
    qmlRegisterType<RtpPlayer>("RtpPlayer", 1, 0, "RtpPlayer");
    qmlRegisterType<VolumeControl>("VolumeControl", 1, 0, "VolumeControl");
    qmlRegisterType<AudioSpeaker>("AudioSpeaker", 1, 0, "AudioSpeaker");
}
