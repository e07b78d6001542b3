#pragma once

#include <QByteArray>
#include <QRect>

#include <memory>

// The picture of the primary monitor with the mouse pointer drawn in, as 32-bit BGRA rows (the
// fourth byte is unused). One grabber is used by one thread at a time.
class IScreenGrabber
{
public:
    virtual ~IScreenGrabber() = default;

    // Connects and sizes the grab; false when there is no display or it cannot be captured.
    virtual bool open() = 0;
    virtual void close() = 0;
    // The monitor's place on the desktop; empty before a successful open.
    virtual QRect monitor() const = 0;
    // Takes a new picture and returns it (monitor().width() pixels a row, stride bytes apart), valid
    // until the next grab or close; null when the picture could not be taken.
    virtual const unsigned char *grab(int *stride) = 0;
    // Whether grab draws the pointer in (on from construction).
    virtual void setDrawCursor(bool draw) = 0;
    // Whether the monitor's picture (or the pointer drawn into it) may differ from what grab last
    // returned; true before the first grab and whenever the grabber cannot tell. Cheap: a capture
    // loop asks it before every grab so that a still desktop costs nearly nothing.
    virtual bool hasChanged() { return true; }
};

// The grabber of this system's display server; an empty name means the display of the environment.
std::unique_ptr<IScreenGrabber> createScreenGrabber(const QByteArray &displayName = QByteArray());
