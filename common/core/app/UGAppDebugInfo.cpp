/*
 * Measures the processor load and heap use shown in the debug overlay, and formats heap bytes for
 * it. The clock-free overload of TGCPUMeter::Sample does the arithmetic, so tests can drive it
 * with chosen times; the parameterless one only reads the process's clocks and the processor count
 * and passes them on.
 */
#include "UGAppDebugInfo.h"

#include "UGClock.h"
#include "UGError.h"

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

std::string FormatHeapKb(std::uint64_t Bytes) {
    const unsigned K = unsigned((Bytes / 1024) % 1000);
    std::string Text = Bytes < 1024000
                           ? Format("%u,", K)
                           : Format("%llu %.3u,", static_cast<unsigned long long>(Bytes / 1024000), K);
    return Text + Format("%.3u", unsigned(Bytes % 1024));
}

std::uint64_t HeapBytesInUse() {
    // Heap bytes in use are the ordinary allocated blocks plus the blocks the allocator mapped
    // separately.
    const struct mallinfo2 Info = mallinfo2();
    return std::uint64_t(Info.uordblks) + std::uint64_t(Info.hblkhd);
}

void TGCPUMeter::Sample() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    // Whole seconds and microseconds of user and kernel time are summed apart, then joined into
    // one figure in seconds.
    const double CPU = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                       double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
    Sample(GetClock().GetMilliseconds(), CPU, AffinityProcessorCount());
}

void TGCPUMeter::Sample(std::int64_t NowMs, double CPUSeconds, int Processors) {
    if (FLastMs < 0) {
        FLastMs = NowMs;
        FLastCPU = CPUSeconds;
        return;
    }
    // A call under 200 ms after the last sample leaves the starting point as it was, so the
    // interval keeps growing until it is long enough.
    if (NowMs - FLastMs < 200) return;
    // Example: 0.5 s of processor time over 500 ms on 2 processors gives 0.5 / 0.5 / 2 = 0.5,
    // stored as 50.
    const double Load =
        (CPUSeconds - FLastCPU) / (double(NowMs - FLastMs) / 1000.0) / (Processors > 0 ? Processors : 1);
    FRing[std::size_t(FNext)] = Load * 100.0;
    FNext = (FNext + 1) % int(FRing.size());
    FLastMs = NowMs;
    FLastCPU = CPUSeconds;
}

int TGCPUMeter::GetLoad() const {
    double Sum = 0;
    for (const double Value : FRing)
        Sum += Value;
    // The ring starts at zeros, so until 10 samples exist the unfilled slots pull the mean down;
    // the mean is rounded and clamped to 0..100.
    const int Mean = int(Sum / double(FRing.size()) + 0.5);
    return Mean > 100 ? 100 : (Mean < 0 ? 0 : Mean);
}

int AffinityProcessorCount() {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (sched_getaffinity(0, sizeof(Set), &Set) != 0) return 1;
    int Count = 0;
    for (int I = 0; I < 8; ++I)
        if (CPU_ISSET(I, &Set)) ++Count;
    return Count > 0 ? Count : 1;
}
