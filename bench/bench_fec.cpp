// bench-libs: media
// Parity encode and decode throughput of the media streams' erasure coder (one core), beside a
// plain memcpy of the same data bytes measured in the same run.
//   usage: bench_fec [seconds per measurement, default 0.4]
#include "media/rtp/FecCoder.h"
#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpMemory.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Region = RtpConst::RegionSize;

struct Group
{
    explicit Group(int count)
    {
        std::mt19937 random(7);
        for (int i = 0; i < count; ++i) {
            buffers.push_back(RtpMemory::allocZeroed(RtpConst::VideoHeaderSize + RtpConst::PayloadSize));
            regions.push_back(reinterpret_cast<char *>(buffers.back() + RtpConst::RegionOffset));
            for (int b = 0; b < Region; ++b)
                regions.back()[b] = char(random());
        }
    }
    ~Group()
    {
        for (unsigned char *b : buffers)
            std::free(b);
    }
    std::vector<unsigned char *> buffers;
    std::vector<char *> regions;
};

// MB/s of data bytes (k regions) pushed through op in about the given time.
double throughput(double seconds, double bytesPerRun, const std::function<void()> &op)
{
    op();
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    while (timer.nsecsElapsed() < qint64(seconds * 1e9) || runs < 3) {
        op();
        ++runs;
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    return bytesPerRun * double(runs) / elapsed / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.4;
    std::printf("%5s %4s %12s %12s %9s %12s %9s %12s\n", "k", "m", "memcpy MB/s", "encode MB/s", "enc/copy",
                "decode MB/s", "dec/copy", "inversion ms");
    for (int k : {10, 20, 100, 400}) {
        const int m = RtpConst::parityCountFor(k);
        Group group(k + m);
        FecMatrixCache cache;
        const int *matrix = cache.matrix(k, m);
        char **data = group.regions.data();
        char **coding = group.regions.data() + k;
        const double bytes = double(k) * Region;

        std::vector<char> copyTarget(size_t(k) * Region);
        const double copy = throughput(seconds, bytes, [&] {
            for (int i = 0; i < k; ++i)
                std::memcpy(copyTarget.data() + size_t(i) * Region, data[i], Region);
        });
        const double encode = throughput(seconds, bytes, [&] { FecCoder::encode(k, m, matrix, data, coding, Region); });

        // The worst case a group can repair: m data packets lost, spread over the frame.
        std::vector<int> erasures;
        for (int j = 0; j < m; ++j)
            erasures.push_back(j * k / m);
        erasures.push_back(-1);
        QElapsedTimer first;
        first.start();
        FecCoder::decode(k, m, matrix, erasures.data(), data, coding, Region, &cache);
        const double inversionMs = double(first.nsecsElapsed()) / 1e6;
        const double decode = throughput(seconds, bytes, [&] {
            FecCoder::decode(k, m, matrix, erasures.data(), data, coding, Region, &cache);
        });
        std::printf("%5d %4d %12.0f %12.1f %9.4f %12.1f %9.4f %12.2f\n", k, m, copy, encode, encode / copy, decode,
                    decode / copy, inversionMs);
    }
    std::printf("MB/s counts the k data regions of %d bytes; decode rebuilds m lost data regions with the\n"
                "decoding matrix cached per erasure pattern; inversion ms is the first decode of that pattern.\n",
                Region);
    return 0;
}
