#pragma once

#include "platform/IScreenGrabber.h"

#include <QRect>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

// A monitor of a given size whose picture the test sets: a grey level for the whole picture and
// whether it changed since the last grab. Counts the looks for changes and the grabs.
class FakeScreenGrabber : public IScreenGrabber
{
public:
    struct State
    {
        std::atomic<int> grey{64};
        std::atomic<bool> changed{true};
        std::atomic<int> looks{0};
        std::atomic<int> grabs{0};
        // The X server refuses the capture (open fails).
        std::atomic<bool> unavailable{false};
        // Called on every grab, by the grabbing thread; a test on a stepped clock moves the clock
        // on here to give the grab a cost. Set before the grabber is used.
        std::function<void()> onGrab;
    };

    FakeScreenGrabber(int width, int height, State *state) : m_area(0, 0, width, height), m_state(state) {}

    bool open() override
    {
        if (m_state->unavailable)
            return false;
        m_pixels.assign(size_t(m_area.width()) * size_t(m_area.height()) * 4, 0);
        return true;
    }
    void close() override { m_pixels.clear(); }
    QRect monitor() const override { return m_area; }
    const unsigned char *grab(int *stride) override
    {
        ++m_state->grabs;
        m_state->changed = false;
        if (m_state->onGrab)
            m_state->onGrab();
        const auto grey = static_cast<unsigned char>(m_state->grey.load());
        for (size_t i = 0; i < m_pixels.size(); i += 4) {
            m_pixels[i] = m_pixels[i + 1] = m_pixels[i + 2] = grey;
            m_pixels[i + 3] = 255;
        }
        if (stride)
            *stride = m_area.width() * 4;
        return m_pixels.data();
    }
    void setDrawCursor(bool) override {}
    bool hasChanged() override
    {
        ++m_state->looks;
        return m_state->changed.load();
    }

private:
    QRect m_area;
    State *m_state;
    std::vector<unsigned char> m_pixels;
};
