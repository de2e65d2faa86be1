#pragma once
// A window host without any display, for tests, tools and --headless runs. Its events come from
// a script that the caller fills; everything the program does to the window is remembered so
// that tests can check it.

#include "UGWindowHost.h"

#include <deque>
#include <memory>
#include <vector>

class TGHeadlessWindowHost : public IGWindowHost {
public:
    struct TGShownMessage {
        TGMessageKind Kind;
        std::string Caption;
        std::string Text;
    };
    // What the start-up progress window was told, shared with the window itself so that it
    // outlives it.
    struct TGProgressState {
        bool Created = false;
        bool Visible = false;
        int BarWidth = 0;
        int ShowCount = 0;
    };

    TGHeadlessWindowHost();

    bool IsHeadless() const override { return true; }
    void SetTitle(const std::string& Title) override { FTitle = Title; }
    std::string GetTitle() const override { return FTitle; }
    void Show() override;
    bool GetVisible() const override { return FVisible; }
    void Minimize() override;
    bool IsMinimized() const override { return FMinimized; }
    void SetClientSize(int Width, int Height) override { FClientSize = {Width, Height}; }
    TGPoint GetClientSize() const override { return FClientSize; }
    TGPoint GetScreenSize() const override { return FScreenSize; }
    void CenterOnScreen() override { ++FCenterCount; }
    void SetFullScreen(bool Value) override { FFullScreen = Value; }
    bool GetFullScreen() const override { return FFullScreen; }
    // Takes the next scripted event. Minimise and restore events change the window's state as
    // they are taken, as a real window's would.
    bool PollEvent(TGHostEvent& Event) override;
    // Sleeps on the process's clock when nothing is scripted (no real wait under a fake clock).
    void WaitEvent(int Milliseconds) override;
    void SetCursorVisible(bool Value) override { FCursorVisible = Value; }
    TGPoint GetMousePos() const override { return FMousePos; }
    void WarpMouse(TGPoint Pos) override { FMousePos = Pos; }
    // Remembers the message; also writes it to stderr unless quiet.
    void ShowMessage(TGMessageKind Kind, const std::string& Caption, const std::string& Text) override;
    void PresentBlankFrame() override { ++FBlankFrames; }
    std::unique_ptr<IGProgressWindow> CreateProgressWindow(int Width, int Height) override;
    std::unique_ptr<IGRenderBackend> CreateRenderBackend() override;

    // The script.
    void PushEvent(const TGHostEvent& Event) { FEvents.push_back(Event); }
    void PushEvent(TGHostEventKind Kind);
    void PushKeyDown(std::uint8_t Key, bool AltHeld = false);
    void PushKeyUp(std::uint8_t Key);
    void PushMouseMove(TGPoint Pos);
    std::size_t GetPendingCount() const { return FEvents.size(); }

    // What happened to the window.
    void SetQuiet(bool Value) { FQuiet = Value; }
    const std::vector<TGShownMessage>& GetMessages() const { return FMessages; }
    bool GetCursorVisible() const { return FCursorVisible; }
    int GetBlankFrames() const { return FBlankFrames; }
    int GetCenterCount() const { return FCenterCount; }
    const TGProgressState& GetProgress() const { return *FProgress; }
    void SetScreenSize(TGPoint Size) { FScreenSize = Size; }

private:
    std::deque<TGHostEvent> FEvents;
    std::vector<TGShownMessage> FMessages;
    std::shared_ptr<TGProgressState> FProgress;
    std::string FTitle;
    TGPoint FClientSize{800, 600};
    TGPoint FScreenSize{1920, 1080};
    TGPoint FMousePos{-1, -1}; // outside until a scripted move: no mouse is over a window without display
    int FBlankFrames = 0;
    int FCenterCount = 0;
    bool FVisible = false;
    bool FMinimized = false;
    bool FFullScreen = false;
    bool FCursorVisible = true;
    bool FQuiet = false;
};
