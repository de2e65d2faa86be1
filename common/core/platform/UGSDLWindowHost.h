#pragma once
// The window host over SDL2: one resizable window that shows the 800 x 600 back buffer
// letterboxed, its keyboard, text and mouse input in the engine's terms, message boxes, and the
// start-up progress window.

#include "UGGLContext.h"
#include "UGWindowHost.h"

#include <deque>

struct SDL_Window;
union SDL_Event;

class TGSDLWindowHost : public IGWindowHost {
public:
    // Opens the video subsystem and creates the (hidden) window. Raises an Exception with
    // "Cannot open the game window: <reason>" when there is no display to open it on.
    explicit TGSDLWindowHost(const std::string& Title);
    ~TGSDLWindowHost() override;
    TGSDLWindowHost(const TGSDLWindowHost&) = delete;
    TGSDLWindowHost& operator=(const TGSDLWindowHost&) = delete;

    bool IsHeadless() const override { return false; }
    void SetTitle(const std::string& Title) override;
    std::string GetTitle() const override;
    void Show() override;
    bool GetVisible() const override;
    void Minimize() override;
    bool IsMinimized() const override;
    void SetClientSize(int Width, int Height) override;
    TGPoint GetClientSize() const override { return FBufferSize; }
    TGPoint GetScreenSize() const override;
    void CenterOnScreen() override;
    void SetFullScreen(bool Value) override;
    bool GetFullScreen() const override;
    bool PollEvent(TGHostEvent& Event) override;
    void WaitEvent(int Milliseconds) override;
    void SetCursorVisible(bool Value) override;
    TGPoint GetMousePos() const override;
    void WarpMouse(TGPoint Pos) override;
    void ShowMessage(TGMessageKind Kind, const std::string& Caption, const std::string& Text) override;
    void PresentBlankFrame() override;
    std::unique_ptr<IGProgressWindow> CreateProgressWindow(int Width, int Height) override;
    std::unique_ptr<IGRenderBackend> CreateRenderBackend() override;

    // For the graphics device, which draws into this window. The render backend made by
    // CreateRenderBackend must be freed before the host.
    SDL_Window* GetWindow() const { return FWindow; }

private:
    // Turns one SDL event into the host events it stands for, appended to FPending.
    void Translate(const SDL_Event& Event);
    void Push(const TGHostEvent& Event) { FPending.push_back(Event); }
    TGPoint ToBuffer(int X, int Y) const;
    TGPoint GetWindowSize() const;
    // The window's OpenGL context, made on first need and shared with the render backend.
    // Raises "OpenGL 3.3 is not available: <reason>" when the display has none.
    std::shared_ptr<IGGLContext> GetGLContext();

    SDL_Window* FWindow = nullptr;
    std::shared_ptr<IGGLContext> FGLContext;
    bool FGLFailed = false; // no context could be made: blank frames go through SDL's surface
    std::uint32_t FWindowID = 0;
    std::deque<TGHostEvent> FPending;
    TGPoint FBufferSize{800, 600};
    bool FReportedMinimized = false;
    bool FNeedsRepaint = true;
};
