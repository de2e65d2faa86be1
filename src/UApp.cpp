#include "UApp.h"

#include "UGError.h"
#include "UGEventPump.h"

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
}

void TApp::Draw(bool& Success, std::int64_t TickCount) {
    inherited::Draw(Success, TickCount);
    if (FrameLimit > 0 && GetDrawnFrames() >= FrameLimit && EventPump) EventPump->Terminate();
}

void TApp::DrawDebugInfo(TGFont* Font) {
    inherited::DrawDebugInfo(Font);
    DrawDebugLine(Font, int(DebugInfoLines().size()),
                  Format("Version: %s", GetInfo().GetProductVersion().c_str()));
}
