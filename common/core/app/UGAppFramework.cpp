/*
 * Builds and runs the plug-in chain that carries input to the application object. The command line
 * picks one of four modes, each of which puts plug-ins into the collection in chain order. Item 0,
 * the head of the chain, is then initialised, and a hook on the event pump is set so that window
 * close requests enter at that head. The recorder and player plug-ins come from factories set
 * beforehand. Without them, recording and playback raise errors. One framework may exist at a
 * time, reachable as AppFramework. Its destructor finalises the chain if it was initialised.
 */
#include "UGAppFramework.h"

#include "UGApp.h"
#include "UGAppInput.h"
#include "UGClock.h"
#include "UGEventPump.h"
#include "UGRandom.h"
#include "UGUtils.h"

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

TGAppFramework* AppFramework = nullptr;

namespace {

// Left empty unless SetRecorderFactory or SetPlayerFactory fills them; an empty factory makes the
// matching mode raise.
TGPluginFactory RecorderFactory;
TGPluginFactory PlayerFactory;

// The pump hook that sends close requests down the initialised chain (one framework per process).
TGEventPump* ClosePump = nullptr;
int CloseHookId = 0;

void UnhookCloseRequests() {
    // The hook is removed only while the pump it was added to is still the current EventPump.
    // Otherwise only the record of it is dropped.
    if (ClosePump && ClosePump == EventPump) ClosePump->RemoveMessageHook(CloseHookId);
    ClosePump = nullptr;
    CloseHookId = 0;
}

bool EndsWithIgnoringCase(const std::string& Text, const std::string& Suffix) {
    return Text.size() >= Suffix.size() && SameURL(Text.substr(Text.size() - Suffix.size()), Suffix);
}

} // namespace

TGCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
    TGCommandLine Result;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        // Only the switch is lowercased for matching, so "-R" selects recording, while the values
        // after -file and -url keep their case.
        const std::string Arg = LowerAscii(Args[I]);
        if (Arg == "-nosound")
            Result.NoSound = true;
        else if (Arg == "-p")
            Result.Mode = mPlayBack;
        else if (Arg == "-r")
            Result.Mode = mRecord;
        else if (Arg == "-t")
            Result.Mode = mPlayTest;
        else if (Arg == "-file" && I + 1 < Args.size())
            Result.FileName = Args[++I];
        else if (Arg == "-url" && I + 1 < Args.size())
            Result.PlaytestScriptURL = Args[++I];
        else if (Arg != "-file" && Arg != "-url")
            Result.Unknown.push_back(Args[I]);
    }
    return Result;
}

void TGAppFramework::SetRecorderFactory(TGPluginFactory Factory) {
    RecorderFactory = std::move(Factory);
}

void TGAppFramework::SetPlayerFactory(TGPluginFactory Factory) {
    PlayerFactory = std::move(Factory);
}

TGAppFramework::TGAppFramework() {
    // A second framework raises the generic error before anything is made.
    if (AppFramework) throw Error();
    FAppInfo = std::make_unique<TGAppInfo>();
    FPlugins.reset(new TGCollection());
    // Seeds the random generator from the clock, keeping the low 31 bits.
    RandSeed = std::uint32_t(GetClock().GetMilliseconds() & 0x7FFFFFFF);
    AppFramework = this;
}

TGAppFramework::~TGAppFramework() {
    // Exceptions from finalising are written to the debug log and swallowed, so the destructor
    // never throws.
    if (FInitialized) {
        try {
            FinalizePlugins();
        } catch (const std::exception& E) {
            ODSF("Finalizing the application failed: %s", E.what());
        }
    }
    FPlugins.reset();
    // Clears the process-wide playback flag that InitPlayback set.
    if (FWorkMode == mPlayBack) TGAppInfo::SetProcessPlaybackMode(false);
    if (AppFramework == this) AppFramework = nullptr;
}

void TGAppFramework::CheckAppParams(const TGAppParams& Params) {
    if (!Params.Control) throw Error("AppParams.Control must be specified");
    if (Params.ResourcesLocation.empty()) throw Error("AppParams.ResourcesLocation must be specified");
    if (!Params.StartupLog) throw Error("AppParams.StartupLog must be specified");
}

void TGAppFramework::AddPlugin(TGAppPlugin* Plugin) {
    // The owner is set before the plug-in is added. The collection's order is the chain's order,
    // so item 0 is the head.
    Plugin->SetOwner(FPlugins.get());
    FPlugins->Add(Plugin);
}

TGApp* TGAppFramework::CreateApp(const TGAppParams& Params) {
    return Params.AppClass ? Params.AppClass(Params) : new TGApp(Params);
}

template <typename F> void TGAppFramework::BuildChain(F&& Build) {
    try {
        Build();
    } catch (...) {
        // On any failure, the part of the chain built so far is cleared before the exception goes
        // on, so a failed start leaves no plug-ins behind.
        FPlugins->Clear();
        throw;
    }
}

void TGAppFramework::InitFromCommandLine(const TGAppParams& Params, const std::vector<std::string>& Args) {
    const TGCommandLine Line = ParseCommandLine(Args);
    TGAppParams Copy = Params;
    if (Line.NoSound) Copy.NoSound = true;
    if (!Line.PlaytestScriptURL.empty()) Copy.PlaytestScriptURL = Line.PlaytestScriptURL;
    std::string FileName = Line.FileName;
    // A relative file name is taken inside the recordings folder; a name starting with '/' is used
    // as given.
    if (!FileName.empty() && FileName.front() != '/')
        FileName = FAppInfo->GetRecordingsFolder() + "/" + FileName;
    switch (Line.Mode) {
    case mRun:
        InitRun(Copy);
        break;
    case mRecord:
        InitRecording(Copy, FileName);
        break;
    case mPlayBack:
        InitPlayback(Copy, FileName);
        break;
    case mPlayTest:
        InitPlaytest(Copy);
        break;
    }
}

void TGAppFramework::InitRun(const TGAppParams& Params) {
    FWorkMode = mRun;
    CheckAppParams(Params);
    BuildChain([&] {
        AddPlugin(new TGAppInput(Params.Control));
        AddPlugin(CreateApp(Params));
    });
    InitializePlugins();
}

void TGAppFramework::InitRecording(const TGAppParams& Params, std::string FileName) {
    FWorkMode = mRecord;
    // With no file name, a new one stamped with the local time is made in the recordings folder.
    if (FileName.empty()) FileName = NewRecFile();
    CheckAppParams(Params);
    if (!RecorderFactory) throw Exception("Recording input is not available in this build");
    BuildChain([&] {
        AddPlugin(new TGAppInput(Params.Control));
        AddPlugin(RecorderFactory(FileName));
        AddPlugin(CreateApp(Params));
    });
    InitializePlugins();
}

void TGAppFramework::InitPlayback(const TGAppParams& Params, std::string FileName) {
    FWorkMode = mPlayBack;
    // With no file name, the most recently written .rec file is played; when none exists, the name
    // stays empty.
    if (FileName.empty()) FileName = LatestRecFile();
    CheckAppParams(Params);
    if (!PlayerFactory) throw Exception("Playing recorded input is not available in this build");
    // Before any plug-in exists: the application object's own information must already name
    // the playback data folder.
    TGAppInfo::SetProcessPlaybackMode(true);
    BuildChain([&] {
        // The player is added ahead of the input plug-in, so it becomes the head of the chain that
        // receives Initialize and close requests.
        AddPlugin(PlayerFactory(FileName));
        AddPlugin(new TGAppInput(Params.Control));
        AddPlugin(CreateApp(Params));
    });
    InitializePlugins();
}

void TGAppFramework::InitPlaytest(const TGAppParams& Params) {
    FWorkMode = mPlayTest;
    CheckAppParams(Params);
    BuildChain([&] {
        AddPlugin(new TGAppInput(Params.Control));
        AddPlugin(CreateApp(Params));
    });
    InitializePlugins();
}

void TGAppFramework::InitializePlugins() {
    // Linux timers need no request for a finer system timer resolution.
    FInitialized = true;
    // Only the head of the chain is called here.
    if (FPlugins->GetCount() > 0) static_cast<TGAppPlugin*>(FPlugins->GetItem(0))->Initialize();
    // A close request is input like any other: it travels the chain, so that a recording holds it
    // where it came and a replay ends the way the recorded run ended.
    UnhookCloseRequests();
    if (EventPump && FPlugins->GetCount() > 0) {
        ClosePump = EventPump;
        CloseHookId = EventPump->AddMessageHook([this](TGHostEvent& Event) {
            // Returning true consumes the close event; other events, or an empty chain, pass on
            // untouched.
            if (Event.Kind != heClose || FPlugins->GetCount() == 0) return false;
            static_cast<TGAppPlugin*>(FPlugins->GetItem(0))->AppClose();
            return true;
        });
    }
}

void TGAppFramework::FinalizePlugins() {
    FInitialized = false;
    // The hook is removed before Finalize, so a close request arriving during finalisation no
    // longer reaches the chain.
    UnhookCloseRequests();
    if (FPlugins->GetCount() > 0) static_cast<TGAppPlugin*>(FPlugins->GetItem(0))->Finalize();
}

std::string TGAppFramework::LatestRecFile() const {
    const std::string Folder = FAppInfo->GetRecordingsFolder();
    std::string Latest;
    fs::file_time_type LatestTime{};
    std::error_code Ec;
    // An unreadable folder gives no entries, and entries whose type or time cannot be read are
    // skipped. The result is an empty string when no .rec file is found. When times are equal, the
    // first entry found is kept.
    for (const auto& Entry : fs::directory_iterator(Folder, Ec)) {
        const std::string Name = Entry.path().filename().string();
        if (!Entry.is_regular_file(Ec) || !EndsWithIgnoringCase(Name, ".rec")) continue;
        const fs::file_time_type Time = Entry.last_write_time(Ec);
        if (Ec) continue;
        if (Latest.empty() || Time > LatestTime) {
            Latest = Entry.path().string();
            LatestTime = Time;
        }
    }
    return Latest;
}

std::string TGAppFramework::NewRecFile() const {
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    char Stamp[32];
    // The stamp is year-month-day followed by hours.minutes.seconds, so files made in different
    // seconds get different names.
    std::strftime(Stamp, sizeof(Stamp), "%Y-%m-%d %H.%M.%S", &Local);
    return Format("%s/%s.rec", FAppInfo->GetRecordingsFolder().c_str(), Stamp);
}
