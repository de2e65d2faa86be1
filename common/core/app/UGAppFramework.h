#pragma once
// The application framework: turns the host's parameter record and the command line into a
// running application, by choosing the work mode, building the plug-in chain for it and
// initialising the chain. One per process (AppFramework).

#include "UGAppInfo.h"
#include "UGAppParams.h"
#include "UGAppPlugin.h"
#include "UGObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TGWorkMode { mRun = 0, mPlayBack = 1, mRecord = 2, mPlayTest = 3 };

// The game's switches of a command line ("-nosound", "-p", "-r", ...).
struct TGCommandLine {
    TGWorkMode Mode = mRun;
    bool NoSound = false;
    std::string FileName; // the recording after "-file", as given
    std::string PlaytestScriptURL;
    std::vector<std::string> Unknown; // the arguments that are none of the switches, as given
};

// Walks Args (without the program name) from first to last, ignoring case: "-nosound",
// "-p" (playback), "-r" (record), "-t" (play test), "-file NAME", "-url URL". The last mode
// switch wins; "-file" or "-url" without a following argument is ignored; anything else is
// ignored here and listed in Unknown, for the program to refuse.
TGCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// Creates the recorder or the player plug-in for a recording file; installed by the subsystem
// that provides them.
using TGPluginFactory = std::function<TGAppPlugin*(const std::string& FileName)>;

class TGAppFramework {
public:
    // Becomes AppFramework and seeds the random generator from the millisecond clock. Raises the
    // generic error when a framework exists already, and what TGAppInfo raises.
    TGAppFramework();
    // Finalises the plug-ins (when they were initialised) and frees them.
    ~TGAppFramework();
    TGAppFramework(const TGAppFramework&) = delete;
    TGAppFramework& operator=(const TGAppFramework&) = delete;

    // Chooses the mode from Args and initialises the chain for it with a copy of Params. A
    // relative recording name is put under the recordings folder; an absolute one is kept.
    void InitFromCommandLine(const TGAppParams& Params, const std::vector<std::string>& Args);
    // Input, application.
    void InitRun(const TGAppParams& Params);
    // Input, recorder, application; an empty FileName takes NewRecFile.
    void InitRecording(const TGAppParams& Params, std::string FileName);
    // Player, input, application; an empty FileName takes LatestRecFile. Puts the process in
    // playback mode (TGAppInfo::SetProcessPlaybackMode) until the framework goes.
    void InitPlayback(const TGAppParams& Params, std::string FileName);
    // Input, application.
    void InitPlaytest(const TGAppParams& Params);

    // Raises "AppParams.Control must be specified", "AppParams.ResourcesLocation must be
    // specified" or "AppParams.StartupLog must be specified", for the first field missing.
    static void CheckAppParams(const TGAppParams& Params);

    // Appends Plugin to the chain; the framework owns it from then on.
    void AddPlugin(TGAppPlugin* Plugin);
    // The first plug-in that is a T (descendants count), or null.
    template <typename T> T* FindPlugin() const {
        for (TGObject* Item : *FPlugins)
            if (T* Found = dynamic_cast<T*>(Item)) return Found;
        return nullptr;
    }
    const TGCollection& GetPlugins() const { return *FPlugins; }
    // Initialize on the first plug-in; the chain carries it on.
    void InitializePlugins();
    // Finalize on the first plug-in.
    void FinalizePlugins();

    // The newest "*.rec" of the recordings folder by last write time, as a full path; empty
    // when there is none.
    std::string LatestRecFile() const;
    // "<recordings folder>/yyyy-mm-dd hh.nn.ss.rec" for the local time now.
    std::string NewRecFile() const;

    TGAppInfo& GetAppInfo() const { return *FAppInfo; }
    TGWorkMode GetWorkMode() const { return FWorkMode; }

    // The recording plug-ins, when their subsystem is present; without them "-r" and "-p" fail
    // at start-up with a message.
    static void SetRecorderFactory(TGPluginFactory Factory);
    static void SetPlayerFactory(TGPluginFactory Factory);

private:
    TGApp* CreateApp(const TGAppParams& Params);
    // Frees every plug-in if building the chain failed half-way, so no half chain stays.
    template <typename F> void BuildChain(F&& Build);

    std::unique_ptr<TGAppInfo> FAppInfo;
    TGPtr<TGCollection> FPlugins;
    TGWorkMode FWorkMode = mRun;
    bool FInitialized = false;
};

// The process's framework while one exists; null otherwise.
extern TGAppFramework* AppFramework;
