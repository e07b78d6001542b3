// bench-libs: media
// Parity encode and loss repair of the media streams' erasure coder (one core). Encode runs every
// kernel path this CPU has beside jerasure_matrix_encode with the same matrix; repair under 1 %
// independent packet loss runs beside the previous decoder (a full k x k inversion per new loss
// pattern through jerasure, cached per pattern), both on the same sequence of lossy groups.
//   usage: bench_fec [seconds per measurement, default 0.5]
#include "media/rtp/FecCoder.h"
#include "media/rtp/FecKernel.h"
#include "media/rtp/FecMatrixCache.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpMemory.h"

#include <jerasure.h>
#include <jerasure/galois.h>

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int Region = RtpConst::RegionSize;
constexpr double LossRate = 0.01;
constexpr int LossGroups = 20000;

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
    return bytesPerRun * double(runs) / (double(timer.nsecsElapsed()) / 1e9) / 1e6;
}

// The decoder this coder replaced: jerasure's k x k decoding matrix per loss pattern (kept per
// pattern), then jerasure's dot products for the lost regions.
struct PreviousDecoder
{
    bool decode(int k, int m, int *matrix, const std::vector<int> &lost, char **data, char **coding, int size)
    {
        std::vector<int> erased(size_t(k + m), 0);
        bool dataErased = false;
        for (int i : lost) {
            erased[size_t(i)] = 1;
            dataErased = dataErased || i < k;
        }
        if (dataErased) {
            std::vector<int> survivors;
            for (int i = 0; i < k + m && int(survivors.size()) < k; ++i)
                if (!erased[size_t(i)])
                    survivors.push_back(i);
            auto found = patterns.find(survivors);
            if (found == patterns.end()) {
                std::vector<int> inverse(size_t(k) * size_t(k));
                std::vector<int> ids(static_cast<size_t>(k));
                ++inversions;
                if (jerasure_make_decoding_matrix(k, m, FecCoder::W, matrix, erased.data(), inverse.data(), ids.data()))
                    return false;
                found = patterns.emplace(survivors, std::move(inverse)).first;
            }
            for (int i = 0; i < k; ++i)
                if (erased[size_t(i)])
                    jerasure_matrix_dotprod(k, FecCoder::W, found->second.data() + size_t(i) * k, survivors.data(), i,
                                            data, coding, size);
        }
        for (int j = 0; j < m; ++j)
            if (erased[size_t(k + j)])
                jerasure_matrix_dotprod(k, FecCoder::W, matrix + size_t(j) * k, nullptr, k + j, data, coding, size);
        return true;
    }
    std::map<std::vector<int>, std::vector<int>> patterns;
    int inversions = 0;
};

// Loss patterns of groups that lost something they can repair, each packet lost on its own.
std::vector<std::vector<int>> lossPatterns(int k, int m)
{
    std::mt19937 random(unsigned(k * 7919 + m));
    std::bernoulli_distribution lost(LossRate);
    std::vector<std::vector<int>> out;
    while (int(out.size()) < LossGroups) {
        std::vector<int> pattern;
        for (int i = 0; i < k + m; ++i)
            if (lost(random))
                pattern.push_back(i);
        if (!pattern.empty() && int(pattern.size()) <= m)
            out.push_back(pattern);
    }
    return out;
}

struct RepairRun
{
    double mbPerSecond = 0;
    int groups = 0;
    bool intact = true;
};

// Repairs the patterns in order for about the given time (at least three groups), or exactly the
// given number of groups.
RepairRun repair(double seconds, int groups, int k, Group &group, const std::vector<QByteArray> &original,
                 const std::vector<std::vector<int>> &patterns,
                 const std::function<bool(const std::vector<int> &)> &decode)
{
    RepairRun run;
    qint64 busy = 0;
    QElapsedTimer timer;
    const auto more = [&] {
        if (run.groups >= int(patterns.size()))
            return false;
        return groups > 0 ? run.groups < groups : busy < qint64(seconds * 1e9) || run.groups < 3;
    };
    while (more()) {
        const std::vector<int> &lost = patterns[size_t(run.groups)];
        for (int i : lost)
            std::memset(group.regions[size_t(i)], 0, Region);
        timer.start();
        const bool ok = decode(lost);
        busy += timer.nsecsElapsed();
        for (int i : lost)
            run.intact = run.intact && ok && std::memcmp(group.regions[size_t(i)], original[size_t(i)].constData(), Region) == 0;
        ++run.groups;
    }
    run.mbPerSecond = double(k) * Region * run.groups / (double(busy) / 1e9) / 1e6;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    galois_init_default_field(FecCoder::W);
    const FecKernel::Path best = FecKernel::best();
    std::vector<FecKernel::Path> paths;
    for (FecKernel::Path p : {FecKernel::Path::Portable, FecKernel::Path::Ssse3, FecKernel::Path::Avx2,
                              FecKernel::Path::Gfni})
        if (FecKernel::available(p))
            paths.push_back(p);

    std::printf("Encode, MB/s of data regions (%d bytes at byte %d of each packet), one core\n", Region,
                RtpConst::RegionOffset);
    std::printf("%5s %4s %10s", "k", "m", "jerasure");
    for (FecKernel::Path p : paths)
        std::printf(" %10s", FecKernel::name(p));
    std::printf(" %8s %9s\n", "best/jer", "identical");
    for (int k : {10, 20, 100, 400}) {
        const int m = RtpConst::parityCountFor(k);
        Group group(k + m);
        FecMatrixCache cache;
        const int *matrix = cache.matrix(k, m);
        std::vector<int> jerasureMatrix(matrix, matrix + size_t(k) * m);
        char **data = group.regions.data();
        char **coding = group.regions.data() + k;
        const double bytes = double(k) * Region;

        const double base = throughput(seconds, bytes, [&] {
            jerasure_matrix_encode(k, m, FecCoder::W, jerasureMatrix.data(), data, coding, Region);
        });
        std::vector<QByteArray> expected;
        for (int i = 0; i < m; ++i)
            expected.emplace_back(coding[i], Region);
        std::printf("%5d %4d %10.0f", k, m, base);
        bool identical = true;
        double bestRate = 0;
        for (FecKernel::Path p : paths) {
            FecKernel::select(p);
            const double rate = throughput(seconds, bytes, [&] { FecCoder::encode(k, m, matrix, data, coding, Region, &cache); });
            for (int i = 0; i < m; ++i)
                identical = identical && QByteArray(coding[i], Region) == expected[size_t(i)];
            if (p == best)
                bestRate = rate;
            std::printf(" %10.0f", rate);
        }
        FecKernel::select(best);
        std::printf(" %8.1f %9s\n", bestRate / base, identical ? "yes" : "NO");
    }

    std::printf("\nRepair at %.0f %% independent loss (groups that lost 1..m packets), MB/s of data regions,\n"
                "path %s; previous = k x k inversion per new pattern through jerasure\n",
                LossRate * 100, FecKernel::name(best));
    std::printf("%5s %4s %8s %12s %12s %8s %12s %12s %7s\n", "k", "m", "groups", "previous", "now", "now/prev",
                "prev invert", "now invert", "intact");
    for (int k : {10, 20, 100, 400}) {
        const int m = RtpConst::parityCountFor(k);
        Group group(k + m);
        FecMatrixCache cache;
        const int *matrix = cache.matrix(k, m);
        std::vector<int> jerasureMatrix(matrix, matrix + size_t(k) * m);
        char **data = group.regions.data();
        char **coding = group.regions.data() + k;
        FecCoder::encode(k, m, matrix, data, coding, Region, &cache);
        std::vector<QByteArray> original;
        for (int i = 0; i < k + m; ++i)
            original.emplace_back(group.regions[size_t(i)], Region);
        const std::vector<std::vector<int>> patterns = lossPatterns(k, m);

        PreviousDecoder previous;
        const RepairRun before = repair(seconds * 2, 0, k, group, original, patterns, [&](const std::vector<int> &lost) {
            return previous.decode(k, m, jerasureMatrix.data(), lost, data, coding, Region);
        });
        const RepairRun after = repair(0, before.groups, k, group, original, patterns, [&](const std::vector<int> &lost) {
            std::vector<int> erasures(lost);
            erasures.push_back(-1);
            return FecCoder::decode(k, m, matrix, erasures.data(), data, coding, Region, &cache);
        });
        std::printf("%5d %4d %8d %12.1f %12.1f %8.1f %12d %12d %7s\n", k, m, after.groups,
                    before.mbPerSecond, after.mbPerSecond, after.mbPerSecond / before.mbPerSecond, previous.inversions,
                    cache.inversions(), before.intact && after.intact ? "yes" : "NO");
    }
    std::printf("identical: every path's parity equals jerasure's byte for byte; intact: every repaired region\n"
                "equals the original. groups: lossy groups repaired by both (the same sequence).\n");
    return 0;
}
