#pragma once
// The figures of the debug overlay that do not come from the devices: the process's processor
// load and the memory manager's bytes in use, in the overlay's own number format.

#include <array>
#include <cstdint>
#include <string>

// Heap bytes as the overlay shows them in "Heap: %s Kb": K = (Bytes div 1024) mod 1000 followed
// by "," under 1,024,000 bytes, else "<Bytes div 1024000> <K as 3 digits>,"; then Bytes mod 1024
// as 3 digits. 5,000,000 reads "4 882,832"; 500,000 reads "488,288".
std::string FormatHeapKb(std::uint64_t Bytes);
// Bytes the memory manager has handed out and not taken back.
std::uint64_t HeapBytesInUse();

// The process's processor load in percent, sampled at most every 200 ms and averaged over the
// last 10 samples.
class TGCPUMeter {
public:
    // A sample from the process's own clocks.
    void Sample();
    // A sample at NowMs of wall time, with CPUSeconds of kernel plus user time consumed so far,
    // spread over Processors processors. The first call only sets the starting point.
    void Sample(std::int64_t NowMs, double CPUSeconds, int Processors);
    // The mean of the ring of the last 10 samples, capped at 100.
    int GetLoad() const;

private:
    std::array<double, 10> FRing{};
    int FNext = 0;
    std::int64_t FLastMs = -1;
    double FLastCPU = 0;
};

// Processors the process may run on, counting only the first 8 (at least 1).
int AffinityProcessorCount();
