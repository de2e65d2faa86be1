// Loading the demo's game screen: its resources (the demo's preload list, which a "ListResources"
// run records), the profile, every location and the first one in full, and the game screen itself.
//   GameScreenLoading  side by side in one run, on a fresh application each time:
//     loading_ms  through the loading screen (making its window included), whose frames come at
//                 60 a second (the main thread waits for the next frame as it would for the
//                 display) while the loader threads (the argument) work on and hand over what
//                 only the main thread may do, and the main thread takes entries too in its
//                 share of each frame; up to the end of the frame in which the queue is done;
//     plain_ms    the same queue worked through in a plain loop on the main thread (the floor);
//     ratio       loading_ms over plain_ms;
//     frame_ms    the longest frame of the loading screen's main-thread work (the bar moves
//                 every frame as long as this stays below a frame).
// Run: build/bench/gw_bench --benchmark_filter=GameScreenLoading (needs the demo data).
#include "UApp.h"
#include "UGAppInfo.h"
#include "UGAppParams.h"
#include "UGClock.h"
#include "UGEventPump.h"
#include "UGHeadlessWindowHost.h"
#include "UGStream.h"
#include "UGameData.h"
#include "UGameScreen.h"
#include "ULoadingScreen.h"
#include "UPlayer.h"
#include "UResourceLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TBenchClock = std::chrono::steady_clock;

double MillisecondsSince(TBenchClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TBenchClock::now() - Start).count();
}

// Counts AfterLoad instead of hiding: the bench drives the frames itself.
class TBenchLoadingScreen : public TGeneralLoadingScreen {
public:
    TBenchLoadingScreen() : TGeneralLoadingScreen(nullptr, "") {}
    bool Loaded = false;

protected:
    void AfterLoad() override { Loaded = true; }
};

// A copy of the demo's data (with a loading screen window when the data has none), the data
// home, and the game over them.
class TLoadingBenchGame {
public:
    TLoadingBenchGame() {
        std::string Pattern = (fs::temp_directory_path() / "gw-bench-load-XXXXXX").string();
        if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
        Root = Pattern;
        if (const char* Previous = std::getenv("GLOAMWICK_DATA_HOME")) PreviousHome = Previous;
        fs::create_directories(Root / "home");
        fs::create_directories(Root / "data");
        fs::copy(fs::path(GW_BENCH_DEMO_DATA) / "Resources", Root / "data" / "Resources",
                 fs::copy_options::recursive);
        fs::copy_file(fs::path(GW_BENCH_DEMO_DATA) / "VersionInfo.xml", Root / "data" / "VersionInfo.xml");
        const fs::path General = Root / "data" / "Resources" / "win" / "LoadingScreen" / "General.win";
        if (!fs::exists(General)) {
            fs::create_directories(General.parent_path());
            WriteFile(General.string(),
                      "<Widget Name=\"General\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" "
                      "Height=\"600\"><Widget Name=\"Progress\" ClassName=\"TGProgressBar\" Left=\"100\" "
                      "Top=\"500\" Width=\"600\" Height=\"20\" Min=\"0\" Max=\"1\"/></Widget>");
        }
        setenv("GLOAMWICK_DATA_HOME", (Root / "home").c_str(), 1);
        TGAppInfo::SetBaseFolder((Root / "data").string());
        Host.SetQuiet(true);
        Pump = std::make_unique<TGEventPump>(Host);
    }
    ~TLoadingBenchGame() {
        Stop();
        Pump.reset();
        TGAppInfo::SetBaseFolder("");
        if (PreviousHome.empty())
            unsetenv("GLOAMWICK_DATA_HOME");
        else
            setenv("GLOAMWICK_DATA_HOME", PreviousHome.c_str(), 1);
        std::error_code Ec;
        fs::remove_all(Root, Ec);
    }
    void Start(bool MultiThreaded) {
        TGAppParams Params;
        Params.Control = &Host;
        Params.Width = 800;
        Params.Height = 600;
        Params.ResourcesLocation = "Resources.sfs";
        Params.StartupLog = &Log;
        Params.NoPreload = true;
        Params.NoCache = true;
        Params.MultiThreaded = MultiThreaded;
        A.reset(new TApp(Params));
        A->Initialize();
        A->AppActivate();
        GameData = new TGameData(A.get());
        GameData->Initialize();
    }
    void Stop() {
        delete GameScreen;
        GameData = nullptr;
        if (A) A->Finalize();
        A.reset();
    }
    TResourceLoader& Loader() {
        return static_cast<TResourceLibrary*>(A->GetResourceLibrary())->GetResourceLoader();
    }
    // The demo's own preload list for the game screen (cfg\GameScreenResources.cfg).
    int CountListedResources() {
        Start(false);
        const int Count = int(LoadResListFromFile("cfg\\GameScreenResources.cfg").size());
        Stop();
        return Count;
    }

    fs::path Root;
    std::string PreviousHome;
    TGHeadlessWindowHost Host;
    TGAbstractStartupLog Log;
    std::unique_ptr<TGEventPump> Pump;
    TGPtr<TApp> A;
    int Resources = 0;
};

void BM_GameScreenLoading(benchmark::State& State) {
    TLoadingBenchGame Game;
    Game.Resources = Game.CountListedResources();
    if (Game.Resources == 0) {
        State.SkipWithError("the demo data has no cfg\\GameScreenResources.cfg");
        return;
    }
    constexpr auto Frame = std::chrono::microseconds(16667);
    double Loading = 0, Plain = 0, LongestFrame = 0;
    int Frames = 0;
    for (auto _ : State) {
        Game.Start(true);
        for (int T = TApp::LoaderThreadCount; T < State.range(0); ++T)
            Game.Loader().GetThreads().Add();
        auto Start = TBenchClock::now();
        EnqueueGameScreenResources(false);
        {
            TGPtr<TBenchLoadingScreen> Screen(new TBenchLoadingScreen());
            Screen->BeforeShow();
            auto Next = TBenchClock::now() + Frame;
            while (!Screen->Loaded) {
                const auto Work = TBenchClock::now();
                Screen->Update(1.0f / 60);
                LongestFrame = std::max(LongestFrame, MillisecondsSince(Work));
                ++Frames;
                // Done with this frame's work: the next frame would show the game screen.
                if (Screen->Loaded) break;
                std::this_thread::sleep_until(Next);
                Next += Frame;
            }
        }
        Loading += MillisecondsSince(Start);
        if (!GameScreen) State.SkipWithError("the loading screen made no game screen");
        Game.Stop();

        Game.Start(false);
        Start = TBenchClock::now();
        EnqueueGameScreenResources(false);
        while (Game.Loader().GetCount() > 0)
            Game.Loader().Next();
        Plain += MillisecondsSince(Start);
        if (!GameScreen) State.SkipWithError("the plain loop made no game screen");
        Game.Stop();
    }
    const double N = double(State.iterations());
    State.counters["loading_ms"] = Loading / N;
    State.counters["plain_ms"] = Plain / N;
    State.counters["ratio"] = Loading / Plain;
    State.counters["frame_ms"] = LongestFrame;
    State.counters["frames"] = Frames / N;
    State.counters["resources"] = Game.Resources;
}
// The argument: loader threads.
BENCHMARK(BM_GameScreenLoading)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
