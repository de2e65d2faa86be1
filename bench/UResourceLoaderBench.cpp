// Loading many small resources: on the main thread alone, and through the loader threads while
// the main thread runs 60 frames a second as a loading screen does.
#include "UGConfig.h"
#include "UGFileSystem.h"
#include "UGStream.h"
#include "UResourceLoader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Files = 500;

// A data folder of small configuration documents, made once per process.
const std::string& DataFolder() {
    static const std::string Folder = [] {
        const auto Path =
            std::filesystem::temp_directory_path() / ("gw-bench-res-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Path / "cfg");
        for (int I = 0; I < Files; ++I)
            WriteFile((Path / "cfg" / ("Doc" + std::to_string(I) + ".cfg")).string(),
                      "<Doc Index=\"" + std::to_string(I) +
                          "\"><Item A=\"1\" B=\"text\"/><Item A=\"2\"/></Doc>");
        std::atexit([] {
            std::error_code Ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("gw-bench-res-" + std::to_string(::getpid())), Ec);
        });
        return Path.string();
    }();
    return Folder;
}

void BM_LoadOnMainThread(benchmark::State& State) {
    TGConfig::Register();
    for (auto _ : State) {
        TResourceLibrary Library;
        Library.Load(new TGNativeFileSystem(nullptr, DataFolder()), rdtCommon);
        for (int I = 0; I < Files; ++I)
            benchmark::DoNotOptimize(Library.GetResource("Doc" + std::to_string(I) + ".cfg"));
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * Files);
}
BENCHMARK(BM_LoadOnMainThread)->Unit(benchmark::kMillisecond);

void BM_LoadThroughLoaderThreads(benchmark::State& State) {
    TGConfig::Register();
    for (auto _ : State) {
        TResourceLibrary Library;
        Library.Load(new TGNativeFileSystem(nullptr, DataFolder()), rdtCommon);
        TResourceLoader& Loader = Library.GetResourceLoader();
        for (int T = 0; T < State.range(0); ++T)
            Loader.GetThreads().Add();
        for (int I = 0; I < Files; ++I)
            Loader.Add("Doc" + std::to_string(I) + ".cfg");
        // A loading screen's frames: the threads work on while the main thread waits for the
        // next frame.
        while (Loader.GetPending() > 0) {
            Loader.GetThreads().Execute(1.0f / 60, 0.8f);
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * Files);
}
BENCHMARK(BM_LoadThroughLoaderThreads)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
