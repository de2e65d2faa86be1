/*
 * A display-less window host for tests: the caller scripts events with the Push methods, PollEvent
 * hands them out first-in first-out, and each call the program makes on the window is recorded so
 * a test can read it back. Visibility, minimised state and mouse position change only through
 * Show, WarpMouse and the events as they are polled. Progress windows write into one
 * TGProgressState shared with the host, so their record stays readable after they are destroyed.
 */
#include "UGHeadlessWindowHost.h"

#include "UGClock.h"
#include "UGEGLContext.h"
#include "UGError.h"
#include "UGGLRenderBackend.h"

namespace {

// Every call only writes the shared state; destruction clears Visible but leaves Created and
// ShowCount.
class TGHeadlessProgressWindow : public IGProgressWindow {
public:
    explicit TGHeadlessProgressWindow(std::shared_ptr<TGHeadlessWindowHost::TGProgressState> AState)
        : FState(std::move(AState)) {
        FState->Created = true;
    }
    ~TGHeadlessProgressWindow() override { FState->Visible = false; }
    void Show() override {
        FState->Visible = true;
        ++FState->ShowCount;
    }
    bool GetVisible() const override { return FState->Visible; }
    void SetBarWidth(int BarWidth) override { FState->BarWidth = BarWidth; }

private:
    std::shared_ptr<TGHeadlessWindowHost::TGProgressState> FState;
};

} // namespace

TGHeadlessWindowHost::TGHeadlessWindowHost() : FProgress(std::make_shared<TGProgressState>()) {}

void TGHeadlessWindowHost::Show() {
    if (FVisible) return;
    FVisible = true;
    // Nothing here can ever take the focus, so showing the window is what makes it active.
    PushEvent(heActivate);
}

// Only queues the event: IsMinimized stays false until PollEvent takes it, and calling twice
// before polling queues two events.
void TGHeadlessWindowHost::Minimize() {
    if (!FMinimized) PushEvent(heMinimize);
}

// Mouse events update FMousePos as they are taken, so GetMousePos reports the last polled
// position, not the last pushed one.
bool TGHeadlessWindowHost::PollEvent(TGHostEvent& Event) {
    if (FEvents.empty()) return false;
    Event = FEvents.front();
    FEvents.pop_front();
    switch (Event.Kind) {
    case heMinimize:
        FMinimized = true;
        break;
    case heRestore:
        FMinimized = false;
        break;
    case heMouseMove:
    case heMouseDown:
    case heMouseUp:
        FMousePos = Event.Pos;
        break;
    default:
        break;
    }
    return true;
}

// Returns at once when events are pending.
void TGHeadlessWindowHost::WaitEvent(int Milliseconds) {
    if (FEvents.empty()) GetClock().Sleep(Milliseconds);
}

void TGHeadlessWindowHost::ShowMessage(TGMessageKind Kind, const std::string& Caption,
                                       const std::string& Text) {
    FMessages.push_back({Kind, Caption, Text});
    if (!FQuiet) WriteMessageToStderr(Caption, Text);
}

// Each window shares the same FProgress, so a second one writes into the first one's record.
std::unique_ptr<IGProgressWindow> TGHeadlessWindowHost::CreateProgressWindow(int Width, int Height) {
    (void)Width;
    (void)Height;
    return std::make_unique<TGHeadlessProgressWindow>(FProgress);
}

void TGHeadlessWindowHost::PushEvent(TGHostEventKind Kind) {
    TGHostEvent Event;
    Event.Kind = Kind;
    FEvents.push_back(Event);
}

void TGHeadlessWindowHost::PushKeyDown(std::uint8_t Key, bool AltHeld) {
    TGHostEvent Event;
    Event.Kind = heKeyDown;
    Event.Key = Key;
    Event.AltHeld = AltHeld;
    FEvents.push_back(Event);
}

void TGHeadlessWindowHost::PushKeyUp(std::uint8_t Key) {
    TGHostEvent Event;
    Event.Kind = heKeyUp;
    Event.Key = Key;
    FEvents.push_back(Event);
}

void TGHeadlessWindowHost::PushMouseMove(TGPoint Pos) {
    TGHostEvent Event;
    Event.Kind = heMouseMove;
    Event.Pos = Pos;
    FEvents.push_back(Event);
}

std::unique_ptr<IGRenderBackend> TGHeadlessWindowHost::CreateRenderBackend() {
    // Offscreen: the same drawing as in a window, presented only by counting.
    return std::make_unique<TGGLRenderBackend>(std::make_shared<TGEGLContext>());
}
