// The overlay's figures that the engine computes itself.
#include "UGAppDebugInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugInfoTest, HeapSizesReadAsTheOverlayWritesThem) {
    struct Case {
        std::uint64_t Bytes;
        const char* Text;
    };
    const Case Cases[] = {
        {5000000, "4 882,832"}, {500000, "488,288"},
        {0, "0,000"},           {1023, "0,1023"},
        {1024, "1,000"},        {1023999, "999,1023"},
        {1024000, "1 000,000"}, {3000000000ull, "2929 687,512"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatHeapKb(C.Bytes), C.Text) << C.Bytes;
}

TEST(DebugInfoTest, ProcessorLoadIsTheMeanOfTheLastTenSamples) {
    TGCPUMeter Meter;
    Meter.Sample(0, 0.0, 2); // the starting point
    EXPECT_EQ(Meter.GetLoad(), 0);
    Meter.Sample(100, 1.0, 2); // under 200 ms: no sample
    EXPECT_EQ(Meter.GetLoad(), 0);
    // 0.2 s of processor time in 0.2 s of wall time on 2 processors: 50 %.
    double CPU = 0;
    for (int I = 1; I <= 10; ++I) {
        CPU += 0.2;
        Meter.Sample(I * 200, CPU, 2);
    }
    EXPECT_EQ(Meter.GetLoad(), 50);
    for (int I = 11; I <= 20; ++I)
        Meter.Sample(I * 200, CPU, 2);
    EXPECT_EQ(Meter.GetLoad(), 0);
    // One sample of 1500 % among nine idle ones would average 150 %: capped.
    CPU += 3.0;
    Meter.Sample(21 * 200, CPU, 1);
    EXPECT_EQ(Meter.GetLoad(), 100);
    EXPECT_GE(AffinityProcessorCount(), 1);
    EXPECT_LE(AffinityProcessorCount(), 8);
}

} // namespace
