#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

struct AVBufferRef;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

class PcmChunk;
class RawVideoFrame;

// The FFmpeg front end of the media player: opens a file or a network stream, decodes its best
// audio and video streams (video in hardware when a device opens), converts every picture to
// packed I420 within a size bound and every audio frame to the sink's PCM format, and stamps both
// in milliseconds. open, seek and close run on the player's play thread while no other thread uses
// the reader; during a play readPacket and decodeSound run on its read thread and decodePictures
// (with the other picture calls) on its picture thread; abortBlocking may come from any thread.
class AVFileReader
{
public:
    struct OpenParameters
    {
        int streamBufferBytes = 0; // above 0: a network stream with that receive buffer
        bool audio = true;
        int channels = 1;
        int sampleRate = 48000;
        int sampleFormat = 1; // FFmpeg sample format: 1 packed s16, 3 packed float
        bool video = false;
        bool hardwareDecode = false;
        int maxWidth = 0;
        int maxHeight = 0;
        int pixelFormat = 0; // pictures are only produced for planar YUV 4:2:0
    };

    struct TimeRecord
    {
        double lastDuration = 0;
        double pts = 0;
        double nextPts = 0;
        int timeBaseNum = 0;
        int timeBaseDen = 1;
        qint64 startTime = 0;
    };

    // FFmpeg hardware device types in the order they are tried.
    static const std::vector<int> &hardwareTypes();

    AVFileReader();
    ~AVFileReader();

    AVFileReader(const AVFileReader &) = delete;
    AVFileReader &operator=(const AVFileReader &) = delete;

    bool open(const QByteArray &url, const OpenParameters &parameters);
    void close();
    // FFmpeg's result; the packet is the caller's (decode takes it).
    int readPacket(AVPacket *&packet);
    // Decodes a packet (or, after the end of the input, what the decoders still hold) into every
    // picture and chunk it yields. Takes the packet.
    void decode(AVPacket *packet, std::vector<std::unique_ptr<RawVideoFrame>> &pictures,
                std::vector<std::unique_ptr<PcmChunk>> &chunks);
    // The same for the sound alone: a packet of the sound stream, or null after the end of the
    // input. Takes the packet.
    void decodeSound(AVPacket *packet, std::vector<std::unique_ptr<PcmChunk>> &chunks);
    // The same for the pictures alone: a packet of the picture stream, or null after the end of
    // the input. Takes the packet.
    void decodePictures(AVPacket *packet, std::vector<std::unique_ptr<RawVideoFrame>> &pictures);
    bool isPicturePacket(const AVPacket *packet) const;
    // The time a picture packet is shown at (ms, as its picture will be stamped; the decode
    // time when it has no presentation time), NaN when it has neither.
    double pictureMs(const AVPacket *packet) const;
    static bool isKeyPacket(const AVPacket *packet);
    static int packetBytes(const AVPacket *packet);
    static void freePacket(AVPacket *packet);
    // The picture decoder leaves out the pictures no other picture refers to while on.
    void skipUnreferencedPictures(bool on);
    // The picture decoder forgets what it holds: the next picture packet starts afresh (a key
    // one, after packets were left out).
    void restartPictures();
    bool seek(qint64 ms);
    void abortBlocking();

    bool isOpen() const { return m_input != nullptr; }
    bool hasAudio() const { return m_audioContext != nullptr; }
    bool hasVideo() const { return m_videoContext != nullptr; }
    bool readEof() const { return m_readEof.load(); }
    bool videoEof() const { return m_videoEof.load(); }
    bool audioEof() const { return m_audioEof.load(); }
    // The reading has passed the end the file gives for its sound stream: a sound packet that
    // reaches it, or a picture packet after it, was read (or the input ended). A file that gives
    // no end for its sound says so only at the end of the input. The read thread's.
    bool soundStreamEnded() const { return m_soundStreamEnded || m_readEof.load(); }
    bool hardwareOn() const { return m_hardwareOn; }
    int outputWidth() const { return m_outputWidth; }
    int outputHeight() const { return m_outputHeight; }
    qint64 duration() const { return m_duration; }
    int audioFrameSize() const;
    int videoFrameRate() const;

    // The output size for a source size and bounds (0 = none).
    static void outputSize(int width, int height, int maxWidth, int maxHeight, int &outWidth, int &outHeight);
    // The stamping rule; exposed for tests.
    static double stamp(TimeRecord &record, qint64 bestEffort, qint64 packetDuration, int samples, int rate,
                        int tickNum, int tickDen);

private:
    static int interruptCheck(void *opaque);
    static int pickHardwareFormat(AVCodecContext *context, const int *formats);
    bool openVideoDecoder();
    bool openAudioDecoder();
    bool initHardware();
    void decodeVideo(AVPacket *packet, std::vector<std::unique_ptr<RawVideoFrame>> &pictures);
    void decodeAudio(AVPacket *packet, std::vector<std::unique_ptr<PcmChunk>> &chunks);
    bool convertPicture(AVFrame *decoded, std::vector<std::unique_ptr<RawVideoFrame>> &pictures);
    void convertAudio(std::vector<std::unique_ptr<PcmChunk>> &chunks);
    void guardNow();
    void noteSoundStreamEnd(const AVPacket *packet);

    OpenParameters m_parameters;
    AVFormatContext *m_input = nullptr;

    int m_audioIndex = -1;
    AVCodecContext *m_audioContext = nullptr;
    AVFrame *m_audioFrame = nullptr;
    SwrContext *m_resampler = nullptr;
    unsigned char *m_resampleBuffer = nullptr;
    int m_resampleCapacity = 0;
    TimeRecord m_audioTime;
    bool m_audioFlushSent = false;

    int m_videoIndex = -1;
    AVCodecContext *m_videoContext = nullptr;
    AVFrame *m_videoFrame = nullptr;
    AVFrame *m_transferFrame = nullptr;
    AVFrame *m_outputFrame = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = -1;
    TimeRecord m_videoTime;
    bool m_videoFlushSent = false;
    // The picture stream's time base, kept when its decoder opens: the picture thread stamps with
    // it while the read thread reads the input, which may add streams as it goes.
    int m_videoTimeBaseNum = 0;
    int m_videoTimeBaseDen = 1;
    qint64 m_videoStart = 0;

    int m_outputWidth = 0;
    int m_outputHeight = 0;
    qint64 m_duration = 0;
    // Where the file says its sound stream ends, in the stream's time base (the largest value when
    // it does not say), and whether the reading has passed it.
    qint64 m_soundEnd = 0;
    bool m_soundStreamEnded = false;
    std::atomic<bool> m_readEof{false};
    std::atomic<bool> m_videoEof{false};
    std::atomic<bool> m_audioEof{false};

    AVBufferRef *m_hardwareDevice = nullptr;
    int m_hardwarePixelFormat = -1;
    bool m_hardwareOn = false;

    std::atomic<qint64> m_guardStartUs{0};
    std::atomic<bool> m_guardActive{false};
};
