#include "UApp.h"

#include "UFileConfigManager.h"
#include "UGError.h"
#include "UGEventPump.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "ULocationClassRegistry.h"
#include "UMainThreadQueue.h"
#include "UNotificationManager.h"
#include "UResourceLoader.h"
#include "UScriptProcessor.h"

namespace {

std::int64_t FrameLimit = 0;

} // namespace

void TApp::SetFrameLimit(std::int64_t Frames) {
    FrameLimit = Frames;
}

void TApp::Initialize() {
    inherited::Initialize();
    // The folders the profiles, the resource cache and temporary files go to, ready before
    // anything needs them.
    GetInfo().GetDataFolder();
    GetInfo().GetCacheFolder();
    GetInfo().GetTempFolder();
    GetCfg("Misc.cfg");
    // The game objects, the game data and the game screen adopted later reach it; scripts reach
    // the game objects under O.
    CreateGlobalScriptProcessor(new TGameScriptObjects());
    CreateGlobalGameObjectCollector();
    // What objects do when they are clicked, looked at and picked up.
    CreateGlobalBehaviors();
    // Windows and locations tell each other what happens ("SkipAll", ...).
    CreateGlobalNotificationManager();
    // Location documents (".loc") are resources of the "loc" folder.
    RegisterLocationResources();
    if (GetParameters().MultiThreaded)
        if (auto* Library = dynamic_cast<TResourceLibrary*>(GetResourceLibrary()))
            for (int I = 0; I < LoaderThreadCount; ++I)
                Library->GetResourceLoader().GetThreads().Add();
}

TGResourceLibrary* TApp::GetResourceLibraryClass() {
    auto* Library = new TResourceLibrary(this);
    // Queued resources wait while the game is in the background, unless the switch says not to.
    Library->GetResourceLoader().GetThreads().SetCanLoad(
        [this] { return GetAppActive() || FCM->GetBoolProp("LoadWhenDeactivated"); });
    return Library;
}

TGFileSystem* TApp::GetSingleFileSystemClass(const std::string& FileName) {
    return new TSingleFileSystem(nullptr, FileName);
}

void TApp::Draw(bool& Success, std::int64_t TickCount) {
    // A frame's update may open a modal window whose loop draws frames of its own before this
    // frame's limit check runs: the limit is checked first too. Once the program is ending, the
    // modal loops still unwinding draw nothing more.
    if (FrameLimit > 0 && GetDrawnFrames() >= FrameLimit && EventPump) EventPump->Terminate();
    if (EventPump && EventPump->GetTerminated()) return;
    // A loader thread that posted a script command waits for the main thread: at most a frame.
    if (ScriptProcessor) ScriptProcessor->ProcessPendingCommand();
    // The same for the profile's, the locations' and the game screen's work they hand over.
    ProcessMainThreadQueue();
    inherited::Draw(Success, TickCount);
    if (FrameLimit > 0 && GetDrawnFrames() >= FrameLimit && EventPump) EventPump->Terminate();
}

void TApp::DrawDebugInfo(TGFont* Font) {
    inherited::DrawDebugInfo(Font);
    DrawDebugLine(Font, int(DebugInfoLines().size()),
                  Format("Version: %s", GetInfo().GetProductVersion().c_str()));
}
