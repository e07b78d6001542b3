#pragma once

#include "media/camera/NativeCameraPresenter.h"
#include "media/codec/RawVideoFrame.h"

#include <QByteArray>

#include <memory>

// Takes every picture the camera has waiting: `show(width, height, bytes)` gets it first (bytes wrap
// the picture's buffer), then `feed(picture)` may copy it on; the picture is kept in `kept` until the
// next one was shown, so that what a renderer holds stays valid. GUI thread.
template<typename Show, typename Feed>
void takeCameraPictures(NativeCameraPresenter &presenter, std::unique_ptr<RawVideoFrame> &kept, Show show, Feed feed)
{
    while (presenter.started()) {
        std::unique_ptr<RawVideoFrame> picture = presenter.takeFrame();
        if (!picture)
            return;
        show(picture->width, picture->height,
             QByteArray::fromRawData(reinterpret_cast<const char *>(picture->data), picture->size));
        feed(*picture);
        kept = std::move(picture);
    }
}
