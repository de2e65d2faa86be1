// Reading a large archive (48 files of 1.3 MB of text-like data at zlibNormal, ~62 MB of content)
// against inflating the same compressed blocks with plain zlib into a buffer that is reused. The
// archive's extra work is the file reads, the page check values, the block CRC-16s and the
// content strings; the "ratio" counter is the archive's time over zlib's (aim: at most 1.3).

#include "UGSFS.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

constexpr int FileCount = 48;
constexpr std::size_t FileSize = 1300000;
constexpr std::size_t BlockSize = 1048576; // zlibNormal's

struct TGBenchArchive {
    std::string FileName;
    std::vector<std::string> Names;
    std::vector<std::string> Packed;   // every block, deflated as the archive's writer does
    std::vector<std::size_t> Unpacked; // content bytes of each block
    std::int64_t ContentBytes = 0;

    TGBenchArchive() {
        FileName =
            (std::filesystem::temp_directory_path() / ("gw-sfs-bench-" + std::to_string(::getpid()) + ".sfs"))
                .string();
        static const char* const Words[] = {
            "<Object Name=\"", "Key",      "Lamp",  "\" X=\"", "120", "\" Y=\"",
            "-45.5",           "\"/>\r\n", "Raven", "Watch",   "  ",  "Visible=\"True\" "};
        std::mt19937 Random(7);
        TGSFSWriter Writer;
        for (int File = 0; File < FileCount; ++File) {
            std::string Content;
            while (Content.size() < FileSize)
                Content +=
                    Random() % 16 == 0 ? std::string(1, static_cast<char>(Random())) : Words[Random() % 12];
            Content.resize(FileSize);
            for (std::size_t Start = 0; Start < Content.size(); Start += BlockSize) {
                const std::size_t Size = std::min(BlockSize, Content.size() - Start);
                uLongf PackedSize = compressBound(Size);
                std::string Block(PackedSize, '\0');
                compress2(reinterpret_cast<Bytef*>(Block.data()), &PackedSize,
                          reinterpret_cast<const Bytef*>(Content.data() + Start), Size, 5);
                Block.resize(PackedSize);
                Packed.push_back(std::move(Block));
                Unpacked.push_back(Size);
            }
            Names.push_back("Data\\File" + std::to_string(File) + ".xml");
            ContentBytes += static_cast<std::int64_t>(Content.size());
            Writer.AddFile(Names.back(), std::move(Content));
        }
        Writer.SaveToFile(FileName);
    }
    ~TGBenchArchive() { std::remove(FileName.c_str()); }
};

const TGBenchArchive& BenchArchive() {
    static const TGBenchArchive Archive;
    return Archive;
}

void ReadArchive(const TGBenchArchive& Data) {
    const auto Archive = TGSFSArchive::Open(Data.FileName);
    for (const std::string& Name : Data.Names) {
        std::string Content = Archive->ReadAll(Name);
        benchmark::DoNotOptimize(Content.data());
    }
}

void InflatePlain(const TGBenchArchive& Data, std::string& Buffer) {
    for (std::size_t I = 0; I < Data.Packed.size(); ++I) {
        uLongf Size = Data.Unpacked[I];
        uncompress(reinterpret_cast<Bytef*>(Buffer.data()), &Size,
                   reinterpret_cast<const Bytef*>(Data.Packed[I].data()), Data.Packed[I].size());
        benchmark::DoNotOptimize(Buffer.data());
    }
}

void BM_SFSReadEveryEntry(benchmark::State& State) {
    const TGBenchArchive& Data = BenchArchive();
    for (auto _ : State)
        ReadArchive(Data);
    State.SetBytesProcessed(State.iterations() * Data.ContentBytes);
}
BENCHMARK(BM_SFSReadEveryEntry)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateSameBytes(benchmark::State& State) {
    const TGBenchArchive& Data = BenchArchive();
    std::string Buffer(BlockSize, '\0');
    for (auto _ : State)
        InflatePlain(Data, Buffer);
    State.SetBytesProcessed(State.iterations() * Data.ContentBytes);
}
BENCHMARK(BM_ZlibInflateSameBytes)->Unit(benchmark::kMillisecond);

// Both in turn, each iteration, so that both see the same machine load; the iteration time is the
// archive's.
void BM_SFSReadVsZlibRatio(benchmark::State& State) {
    const TGBenchArchive& Data = BenchArchive();
    std::string Buffer(BlockSize, '\0');
    double ArchiveSeconds = 0, ZlibSeconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        ReadArchive(Data);
        const auto Middle = std::chrono::steady_clock::now();
        InflatePlain(Data, Buffer);
        const auto End = std::chrono::steady_clock::now();
        const double Archive = std::chrono::duration<double>(Middle - Start).count();
        ArchiveSeconds += Archive;
        ZlibSeconds += std::chrono::duration<double>(End - Middle).count();
        State.SetIterationTime(Archive);
    }
    State.counters["ratio"] = ZlibSeconds > 0 ? ArchiveSeconds / ZlibSeconds : 0;
    State.SetBytesProcessed(State.iterations() * Data.ContentBytes);
}
BENCHMARK(BM_SFSReadVsZlibRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
