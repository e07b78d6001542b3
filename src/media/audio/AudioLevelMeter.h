#pragma once

// Applies gain and mute to an interleaved PCM buffer in place and measures it. Only the first
// channel of a frame is read; in stereo its written value also replaces the second channel.
class AudioLevelMeter
{
public:
    static constexpr double Floor = -96.0;

    void setFormat(bool isFloat, int channels);
    void setByteCount(int bytes);
    int byteCount() const { return m_byteCount; }
    int frameCount() const { return m_frameCount; }

    // buffer holds byteCount() bytes. level and maxLevel (dB) follow the measured values.
    void process(unsigned char *buffer, bool mute, double gain, double &level, double &maxLevel) const;

private:
    int m_channels = 1;
    bool m_isFloat = false;
    int m_byteCount = 0;
    int m_frameCount = 0;
};
