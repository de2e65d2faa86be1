// Tagged values through a memory stream: 100,000 values of the mix a model or sequence file holds
// (integers of every width, singles, booleans, short names and vectors).

#include "UGReaderWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Values written or read per pass; the item counts below report values, not bytes.
constexpr int MixedValueCount = 100000;
// Each round writes five values.
constexpr int MixedRounds = MixedValueCount / 5;

void WriteMixed(TGWriter& Writer) {
    for (int I = 0; I < MixedRounds; ++I) {
        // The three arms give integers of three sizes: I = 3 gives 3, I = 4 gives 12, I = 5 gives
        // 200,000. The largest, 19,997 * 40,000, still fits in an int.
        Writer.WriteInteger(I % 3 == 0 ? I % 100 : I % 3 == 1 ? I * 3 : I * 40000);
        Writer.WriteSingle(static_cast<float>(I) * 0.5f);
        Writer.WriteBoolean(I % 2 == 0);
        Writer.WriteString(I % 4 == 0 ? "Bone" : "Frame_Root");
        Writer.WriteVector({static_cast<float>(I), 1.0f, -1.0f});
    }
}

void BM_TGWriterMixedValues(benchmark::State& State) {
    std::int64_t Bytes = 0;
    for (auto _ : State) {
        TGMemoryStream Stream;
        TGWriter Writer(Stream);
        WriteMixed(Writer);
        // Every pass writes the same values, so the size from the last pass stands for all of
        // them.
        Bytes = Stream.GetSize();
        benchmark::DoNotOptimize(Stream.Memory());
    }
    State.SetItemsProcessed(State.iterations() * MixedValueCount);
    State.SetBytesProcessed(State.iterations() * Bytes);
}
BENCHMARK(BM_TGWriterMixedValues);

void BM_TGReaderMixedValues(benchmark::State& State) {
    TGMemoryStream Stream;
    // The stream is written once, outside the timing, and the reader shares it.
    TGWriter Writer(Stream);
    WriteMixed(Writer);
    TGReader Reader(Stream);
    for (auto _ : State) {
        // Rewinding makes each pass read the whole stream again.
        Stream.SetPosition(0);
        for (int I = 0; I < MixedRounds; ++I) {
            // Reads follow WriteMixed's order, one of each kind per round.
            benchmark::DoNotOptimize(Reader.ReadInteger());
            benchmark::DoNotOptimize(Reader.ReadSingle());
            benchmark::DoNotOptimize(Reader.ReadBoolean());
            benchmark::DoNotOptimize(Reader.ReadString());
            benchmark::DoNotOptimize(Reader.ReadVector());
        }
    }
    State.SetItemsProcessed(State.iterations() * MixedValueCount);
    State.SetBytesProcessed(State.iterations() * Stream.GetSize());
}
BENCHMARK(BM_TGReaderMixedValues);

} // namespace
