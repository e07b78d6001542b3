#pragma once

// A phone's screen-projection encoder; on the desktop it holds no state.
class QtAndroidMediaProjectionEncoder
{
};
