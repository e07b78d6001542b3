#pragma once

#include <QtGlobal>

// One chunk of decoded PCM: interleaved samples in the format its producer states. A chunk belongs
// to the queue holding it, then to its consumer. An empty chunk (size 0) on an encoder's input ends
// a stretch of sound.
class PcmChunk
{
public:
    // Allocates size bytes with malloc when size > 0.
    explicit PcmChunk(int size = 0);
    virtual ~PcmChunk();

    PcmChunk(const PcmChunk &) = delete;
    PcmChunk &operator=(const PcmChunk &) = delete;

    unsigned char *data = nullptr;
    int size = 0;
    double pts = 0;      // ms of the first sample
    double duration = 0; // ms
    quint8 mallocStorage = 0;
    int samples = 0; // per channel
    // Time-stretched copy, filled only by the playback tempo adaptor.
    unsigned char *tempoData = nullptr;
    int tempoCapacity = 0;
    int tempoSize = 0;
    int expectedMin = 0;
    int expectedMax = 0;
};
