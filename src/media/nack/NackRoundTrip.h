#pragma once

#include <cmath>
#include <cstdlib>

// The link's round-trip estimate: a smoothed time (7/8 old, 1/8 sample) and its variation (3/4
// old, 1/4 change), both rounded half up to whole milliseconds. The time-out handed to the receive
// driver is smoothed + 4 x variation.
struct NackRoundTrip
{
    int sample = 0;
    int smoothed = 0;
    int variation = 0;

    // total: from sending the request to receiving its reply; held: how long the server held it.
    int add(int total, int held)
    {
        sample = total - held;
        const int next = roundHalfUp(7.0 * smoothed / 8.0 + sample / 8.0);
        variation = roundHalfUp(std::abs(next - smoothed) / 4.0 + 3.0 * variation / 4.0);
        smoothed = next;
        return timeout();
    }
    int timeout() const { return smoothed + 4 * variation; }

    static int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }
};
