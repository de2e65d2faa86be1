// Reading a large archive (48 files of 1.3 MB of text-like data at zlibNormal, ~62 MB of content)
// against inflating the same compressed blocks with plain zlib into a buffer that is reused. The
// archive's extra work is the file reads, the page check values, the block CRC-16s and the
// content strings; the "ratio" counter is the archive's time over zlib's (aim: at most 1.3).
//
// Extracting the same archive to disk ("sfs extract") against inflating the same blocks and
// writing the files plainly (aim: at most 1.15), and listing an archive of 20,000 small entries
// ("gloamwick-tool sfs list") against "unzip -l" of a zip of the same tree, both as programs
// with their output thrown away (aim: at most 1.5). Without zip and unzip the listing's floor is a
// loop that formats the same 20,000 names, sizes and times (the "floor_is_unzip" counter says
// which).

#include "UGSFS.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, handed to each program that Run starts.
extern char** environ;

namespace {

constexpr int FileCount = 48;
// 48 files of 1,300,000 bytes make 62,400,000 content bytes.
constexpr std::size_t FileSize = 1300000;
// A 1,300,000-byte file splits into one block of 1,048,576 bytes and one of 251,424, so there are
// 96 blocks in all.
constexpr std::size_t BlockSize = 1048576; // zlibNormal's

// Writes the benchmark archive once. Beside it, the struct keeps the same content deflated block
// by block with plain zlib, so both sides inflate equal data.
struct TGBenchArchive {
    std::string FileName;
    std::vector<std::string> Names;
    std::vector<std::string> Packed;   // every block, deflated as the archive's writer does
    // Unpacked[I] belongs to Packed[I]. Blocks are stored file after file, in order.
    std::vector<std::size_t> Unpacked; // content bytes of each block
    std::int64_t ContentBytes = 0;

    TGBenchArchive() {
        // The process id in the name keeps runs that happen at the same time from sharing a file.
        FileName =
            (std::filesystem::temp_directory_path() / ("gw-sfs-bench-" + std::to_string(::getpid()) + ".sfs"))
                .string();
        static const char* const Words[] = {
            "<Object Name=\"", "Key",      "Lamp",  "\" X=\"", "120", "\" Y=\"",
            "-45.5",           "\"/>\r\n", "Raven", "Watch",   "  ",  "Visible=\"True\" "};
        // A fixed seed makes the content, and so the timings, the same on every run.
        std::mt19937 Random(7);
        TGSFSWriter Writer;
        for (int File = 0; File < FileCount; ++File) {
            std::string Content;
            while (Content.size() < FileSize)
                Content +=
                    Random() % 16 == 0 ? std::string(1, static_cast<char>(Random())) : Words[Random() % 12];
            // The last word may run past the end; trimming makes every file exactly FileSize
            // bytes.
            Content.resize(FileSize);
            for (std::size_t Start = 0; Start < Content.size(); Start += BlockSize) {
                const std::size_t Size = std::min(BlockSize, Content.size() - Start);
                // compressBound gives the worst-case deflated size. compress2 then lowers
                // PackedSize to the real size, and resize keeps that.
                uLongf PackedSize = compressBound(Size);
                std::string Block(PackedSize, '\0');
                compress2(reinterpret_cast<Bytef*>(Block.data()), &PackedSize,
                          reinterpret_cast<const Bytef*>(Content.data() + Start), Size, 5);
                Block.resize(PackedSize);
                Packed.push_back(std::move(Block));
                Unpacked.push_back(Size);
            }
            Names.push_back("Data\\File" + std::to_string(File) + ".xml");
            // Counted before the move on the next line, which leaves Content in an unspecified
            // state.
            ContentBytes += static_cast<std::int64_t>(Content.size());
            Writer.AddFile(Names.back(), std::move(Content));
        }
        // The file is removed by the destructor when the static instance is destroyed at exit.
        Writer.SaveToFile(FileName);
    }
    ~TGBenchArchive() { std::remove(FileName.c_str()); }
};

const TGBenchArchive& BenchArchive() {
    // Built on first use, before the first timed loop that needs it, and shared by every benchmark
    // in the file.
    static const TGBenchArchive Archive;
    return Archive;
}

void ReadArchive(const TGBenchArchive& Data) {
    // Opening inside each pass counts the cost of opening the archive in every iteration.
    const auto Archive = TGSFSArchive::Open(Data.FileName);
    for (const std::string& Name : Data.Names) {
        std::string Content = Archive->ReadAll(Name);
        benchmark::DoNotOptimize(Content.data());
    }
}

void InflatePlain(const TGBenchArchive& Data, std::string& Buffer) {
    for (std::size_t I = 0; I < Data.Packed.size(); ++I) {
        // Size goes in as the room uncompress may fill and comes back as the bytes it wrote. The
        // 1,048,576-byte Buffer holds any block.
        uLongf Size = Data.Unpacked[I];
        uncompress(reinterpret_cast<Bytef*>(Buffer.data()), &Size,
                   reinterpret_cast<const Bytef*>(Data.Packed[I].data()), Data.Packed[I].size());
        // Each block overwrites the previous one in the single buffer, so this side allocates
        // nothing per block.
        benchmark::DoNotOptimize(Buffer.data());
    }
}

void BM_SFSReadEveryEntry(benchmark::State& State) {
    const TGBenchArchive& Data = BenchArchive();
    for (auto _ : State)
        ReadArchive(Data);
    // Both read benchmarks report content bytes, so their rates compare directly.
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
        // Timed by hand: the archive read and the plain inflate run back to back in each
        // iteration.
        const auto Start = std::chrono::steady_clock::now();
        ReadArchive(Data);
        const auto Middle = std::chrono::steady_clock::now();
        InflatePlain(Data, Buffer);
        const auto End = std::chrono::steady_clock::now();
        const double Archive = std::chrono::duration<double>(Middle - Start).count();
        ArchiveSeconds += Archive;
        ZlibSeconds += std::chrono::duration<double>(End - Middle).count();
        // Only the archive's time is reported as the iteration's time, which UseManualTime
        // requires.
        State.SetIterationTime(Archive);
    }
    // The ratio is taken from the summed times: 130 ms of archive against 100 ms of zlib gives
    // 1.3. It is 0 when no zlib time was recorded.
    State.counters["ratio"] = ZlibSeconds > 0 ? ArchiveSeconds / ZlibSeconds : 0;
    State.SetBytesProcessed(State.iterations() * Data.ContentBytes);
}
BENCHMARK(BM_SFSReadVsZlibRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Extracting ----------------------------------------------------------------------------

std::filesystem::path BenchFolder(const std::string& Name) {
    // One folder per process and purpose, in the temp directory beside the archive.
    return std::filesystem::temp_directory_path() /
           ("gw-sfs-bench-" + std::to_string(::getpid()) + "-" + Name);
}

void ExtractWithArchive(const TGBenchArchive& Data, const std::filesystem::path& Target) {
    // Emptying the target first makes every extract create its files anew instead of overwriting
    // them.
    std::filesystem::remove_all(Target);
    ExtractArchive(Data.FileName, Target.string());
}

// What extracting cannot do with less: inflate every block and write each file's content.
void InflateAndWrite(const TGBenchArchive& Data, const std::filesystem::path& Target, std::string& Buffer) {
    std::filesystem::remove_all(Target);
    // Every name begins with Data\, so this one folder holds all the files.
    std::filesystem::create_directories(Target / "Data");
    std::size_t Block = 0;
    for (const std::string& Name : Data.Names) {
        std::string File = Name;
        // Backslashes become slashes for the host's paths: Data\File3.xml becomes Data/File3.xml.
        std::replace(File.begin(), File.end(), '\\', '/');
        std::FILE* Out = std::fopen((Target / File).c_str(), "wb");
        // Block keeps counting across files because blocks are stored in file order: file 0 takes
        // blocks 0 and 1, and file 1 takes blocks 2 and 3. For each file, 1,048,576 and then
        // 251,424 bytes reach 1,300,000 and end the loop.
        for (std::size_t Done = 0; Done < FileSize; ++Block) {
            uLongf Size = Data.Unpacked[Block];
            uncompress(reinterpret_cast<Bytef*>(Buffer.data()), &Size,
                       reinterpret_cast<const Bytef*>(Data.Packed[Block].data()), Data.Packed[Block].size());
            std::fwrite(Buffer.data(), 1, Size, Out);
            Done += Size;
        }
        std::fclose(Out);
    }
}

void BM_SFSExtractVsInflateAndWriteRatio(benchmark::State& State) {
    const TGBenchArchive& Data = BenchArchive();
    std::string Buffer(BlockSize, '\0');
    const std::filesystem::path Extracted = BenchFolder("extracted"), Written = BenchFolder("written");
    double ArchiveSeconds = 0, FloorSeconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        // Extracting and the plain floor alternate within each iteration, into two separate
        // folders, so both see the same machine load.
        ExtractWithArchive(Data, Extracted);
        const auto Middle = std::chrono::steady_clock::now();
        InflateAndWrite(Data, Written, Buffer);
        const auto End = std::chrono::steady_clock::now();
        const double Archive = std::chrono::duration<double>(Middle - Start).count();
        ArchiveSeconds += Archive;
        FloorSeconds += std::chrono::duration<double>(End - Middle).count();
        State.SetIterationTime(Archive);
    }
    // Each pass's own remove_all, inside the timing, clears the files of the pass before. These
    // two calls clear the files of the last pass.
    std::filesystem::remove_all(Extracted);
    std::filesystem::remove_all(Written);
    // The ratio of summed times works as for reading: for example, 115 ms against 100 ms gives
    // 1.15.
    State.counters["ratio"] = FloorSeconds > 0 ? ArchiveSeconds / FloorSeconds : 0;
    State.SetBytesProcessed(State.iterations() * Data.ContentBytes);
}
BENCHMARK(BM_SFSExtractVsInflateAndWriteRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Listing -------------------------------------------------------------------------------

constexpr int ListEntries = 20000;
// 20,000 entries spread over 100 folders give 200 files per folder.
constexpr int ListFolders = 100;

bool OnPath(const char* Program) {
    // The shell's command -v returns 0 when the program is found; its output is discarded.
    const std::string Command = std::string("command -v ") + Program + " >/dev/null 2>&1";
    return std::system(Command.c_str()) == 0;
}

// Runs Args with its output thrown away; answers whether it exited with 0.
bool Run(const std::vector<std::string>& Args, const std::string& Folder = {}) {
    // posix_spawnp needs a null-terminated array of char pointers, and the strings in Args stay
    // alive until the call returns.
    std::vector<char*> Argv;
    for (const std::string& Arg : Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The child's standard output and error go to /dev/null. Producing the listing still counts in
    // the time, but nothing is shown.
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    // Starts the child in Folder, so relative paths such as zip's "." refer to that folder.
    if (!Folder.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
    pid_t Child = 0;
    const int Failed = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    // A program that cannot be started returns false without any wait.
    if (Failed) return false;
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // Only a normal exit with status 0 counts as success; a signal or a nonzero code gives false.
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Builds, once, a tree of 20,000 small files. It packs the tree as an archive and, when the tools
// exist, as a zip, and keeps the names and sizes for the formatting floor.
struct TGListTree {
    std::filesystem::path Root = BenchFolder("list");
    std::string Archive = (Root / "Tree.sfs").string();
    std::string Zip = (Root / "Tree.zip").string();
    bool HaveUnzip = false;
    std::vector<std::string> Names;
    std::vector<std::uint64_t> Sizes;

    TGListTree() {
        std::filesystem::remove_all(Root);
        const std::filesystem::path Tree = Root / "Tree";
        std::mt19937 Random(11);
        std::string Content;
        for (int I = 0; I < ListEntries; ++I) {
            const std::string Folder = "Folder" + std::to_string(I % ListFolders);
            // Folder cycles with I % 100, so the first 100 entries meet each folder once. Creating
            // each folder then is enough for all later files in it.
            if (I < ListFolders) std::filesystem::create_directories(Tree / Folder);
            const std::string Name = Folder + "/Item" + std::to_string(I) + ".xml";
            // Each file holds 50 to 449 bytes of one letter; entry 27, for example, is filled with
            // 'b'.
            Content.assign(50 + Random() % 400, static_cast<char>('a' + I % 26));
            std::ofstream(Tree / Name, std::ios::binary) << Content;
            Names.push_back(Name);
            Sizes.push_back(Content.size());
        }
        PackFolder(Tree.string(), Archive, {});
        HaveUnzip =
            OnPath("zip") && OnPath("unzip") && Run({"zip", "-q", "-r", "-X", Zip, "."}, Tree.string());
    }
    // Removes the tree, the archive and the zip when the static instance is destroyed at exit.
    ~TGListTree() { std::filesystem::remove_all(Root); }
};

const TGListTree& ListTree() {
    static const TGListTree Tree;
    return Tree;
}

// The floor without unzip: the same names, sizes and times formatted as a listing would.
void FormatListing(const TGListTree& Tree) {
    // Output goes to /dev/null, as the programs' output does, and one local time serves every
    // line.
    std::FILE* Out = std::fopen("/dev/null", "w");
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    ::localtime_r(&Now, &Local);
    for (std::size_t I = 0; I < Tree.Names.size(); ++I)
        std::fprintf(Out, "%12llu %12llu  %-12s %04d-%02d-%02d %02d:%02d:%02d  %s\n",
                     static_cast<unsigned long long>(Tree.Sizes[I]),
                     static_cast<unsigned long long>(Tree.Sizes[I]), "zlibNormal", Local.tm_year + 1900,
                     Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec,
                     Tree.Names[I].c_str());
    std::fclose(Out);
}

void BM_SFSListVsUnzipRatio(benchmark::State& State) {
    const TGListTree& Tree = ListTree();
    double ListSeconds = 0, FloorSeconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        // A failed listing marks the benchmark with an error.
        if (!Run({GW_BENCH_TOOL, "sfs", "list", Tree.Archive})) State.SkipWithError("sfs list failed");
        const auto Middle = std::chrono::steady_clock::now();
        // The floor is chosen once per tree: unzip -l of the zip when the zip exists, otherwise
        // FormatListing.
        if (Tree.HaveUnzip)
            Run({"unzip", "-l", Tree.Zip});
        else
            FormatListing(Tree);
        const auto End = std::chrono::steady_clock::now();
        const double List = std::chrono::duration<double>(Middle - Start).count();
        ListSeconds += List;
        FloorSeconds += std::chrono::duration<double>(End - Middle).count();
        State.SetIterationTime(List);
    }
    // The ratio is of summed times, as for the other ratio benchmarks: 150 ms of listing against
    // 100 ms of floor gives 1.5.
    State.counters["ratio"] = FloorSeconds > 0 ? ListSeconds / FloorSeconds : 0;
    State.counters["floor_is_unzip"] = Tree.HaveUnzip ? 1 : 0;
    State.counters["entries"] = ListEntries;
}
BENCHMARK(BM_SFSListVsUnzipRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
