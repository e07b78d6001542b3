#pragma once

#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Reads a camera through FFmpeg's device inputs: the input format names the kind ("video4linux2"
// for a camera of the system, "lavfi" for a test source given as a filter graph) and the url the
// device. Every decoded picture is scaled and converted (bicubic) to the asked size and format and
// copied packed.
class NativeCameraReader
{
public:
    NativeCameraReader() = default;
    virtual ~NativeCameraReader();
    NativeCameraReader(const NativeCameraReader &) = delete;
    NativeCameraReader &operator=(const NativeCameraReader &) = delete;

    // width, height and frameRate are asked of the camera (0: its own); false when the camera does not
    // open or delivers no video.
    bool open(const QString &url, int width, int height, double frameRate, int outWidth, int outHeight,
              int outFormat, const QString &inputFormat);
    // One picture into the buffer (PixelConverter::pictureSize of the output bytes); false when no
    // picture came of this read (not open, end of input, another stream, a decoder error).
    bool readFrame(unsigned char *buffer);
    void close();

    bool isOpen() const { return m_decoder != nullptr; }
    // The camera's own picture size and frame rate, known after open.
    int sourceWidth() const;
    int sourceHeight() const;
    double sourceFrameRate() const { return m_sourceFrameRate; }

private:
    bool copyOut(const AVFrame *frame, unsigned char *buffer);

    AVFormatContext *m_input = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_streamIndex = -1;
    int m_outFormat = 0;
    int m_outWidth = 0;
    int m_outHeight = 0;
    double m_sourceFrameRate = 0;
};
