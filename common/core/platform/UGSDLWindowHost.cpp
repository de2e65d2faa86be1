#include "UGSDLWindowHost.h"

#include "UGError.h"
#include "UGGLRenderBackend.h"
#include "UGKeyMap.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The picture of the start-up progress window, drawn with plain rectangles: a dark face with a
// thin frame, and the bar's track at the place the bar picture takes.
class TGSDLProgressWindow : public IGProgressWindow {
public:
    TGSDLProgressWindow(int Width, int Height) {
        FWindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height,
                                   SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
        if (!FWindow) ODSF("Start-up progress window: %s", SDL_GetError());
    }
    ~TGSDLProgressWindow() override {
        if (FWindow) SDL_DestroyWindow(FWindow);
    }
    TGSDLProgressWindow(const TGSDLProgressWindow&) = delete;
    TGSDLProgressWindow& operator=(const TGSDLProgressWindow&) = delete;

    void Show() override {
        if (!FWindow) return;
        SDL_ShowWindow(FWindow);
        FVisible = true;
        Paint();
    }
    bool GetVisible() const override { return FVisible; }
    void SetBarWidth(int BarWidth) override {
        FBarWidth = BarWidth;
        if (FVisible) Paint();
    }

private:
    void Paint() {
        SDL_Surface* Surface = SDL_GetWindowSurface(FWindow);
        if (!Surface) return;
        const auto Fill = [&](int X, int Y, int W, int H, Uint8 R, Uint8 G, Uint8 B) {
            const SDL_Rect Rect{X, Y, W, H};
            SDL_FillRect(Surface, &Rect, SDL_MapRGB(Surface->format, R, G, B));
        };
        Fill(0, 0, Surface->w, Surface->h, 0x6A, 0x5A, 0x3C);
        Fill(2, 2, Surface->w - 4, Surface->h - 4, 0x1C, 0x22, 0x2A);
        Fill(BarLeft, BarTop, BarWidthMax, BarHeight, 0x0C, 0x0F, 0x12);
        if (FBarWidth > 0) Fill(BarLeft, BarTop, FBarWidth, BarHeight, 0xC8, 0xA0, 0x50);
        SDL_UpdateWindowSurface(FWindow);
    }

    // Where the bar picture sits on the form.
    static constexpr int BarLeft = 57, BarTop = 168, BarWidthMax = 250, BarHeight = 30;
    SDL_Window* FWindow = nullptr;
    int FBarWidth = 0;
    bool FVisible = false;
};

// The OpenGL context of the game window.
class TGSDLGLContext : public IGGLContext {
public:
    explicit TGSDLGLContext(SDL_Window* Window) : FWindow(Window) {
        FContext = SDL_GL_CreateContext(Window);
        if (!FContext) throw Error(Format("OpenGL 3.3 is not available: %s", SDL_GetError()));
    }
    ~TGSDLGLContext() override { SDL_GL_DeleteContext(FContext); }
    TGSDLGLContext(const TGSDLGLContext&) = delete;
    TGSDLGLContext& operator=(const TGSDLGLContext&) = delete;

    void MakeCurrent() override {
        if (SDL_GL_MakeCurrent(FWindow, FContext) != 0)
            throw Error(Format("OpenGL 3.3 is not available: %s", SDL_GetError()));
    }
    bool IsOnScreen() const override { return true; }
    TGPoint GetDrawableSize() const override {
        TGPoint Size;
        SDL_GL_GetDrawableSize(FWindow, &Size.X, &Size.Y);
        return Size;
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(FWindow); }
    void SetSwapInterval(int Interval) override {
        // Late swap tearing first where vsync is wanted: a missed retrace then tears once
        // instead of halving the frame rate.
        if (Interval == 0 || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(Interval);
    }

private:
    SDL_Window* FWindow;
    SDL_GLContext FContext = nullptr;
};

TGMouseButton ButtonOf(Uint8 Button, bool& Known) {
    Known = true;
    switch (Button) {
    case SDL_BUTTON_LEFT:
        return mbLeft;
    case SDL_BUTTON_RIGHT:
        return mbRight;
    case SDL_BUTTON_MIDDLE:
        return mbMiddle;
    default:
        Known = false;
        return mbLeft;
    }
}

} // namespace

TGSDLWindowHost::TGSDLWindowHost(const std::string& Title) {
    // The event pump turns SIGINT and SIGTERM into close requests itself, for every host alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that activates the window is also a click, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Leaving full screen on deactivation is the application's decision, not SDL's.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Exception(Format("Cannot open the game window: %s", SDL_GetError()));
    // Frames are drawn offscreen and scaled into the window: its own framebuffer needs colour
    // only.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    FWindow = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, FBufferSize.X,
                               FBufferSize.Y, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
    // A display without OpenGL still gets its window (and its messages); the render backend
    // then reports why it cannot draw.
    if (!FWindow)
        FWindow = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   FBufferSize.X, FBufferSize.Y, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!FWindow) {
        const std::string Reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Exception(Format("Cannot open the game window: %s", Reason.c_str()));
    }
    FWindowID = SDL_GetWindowID(FWindow);
    // Neither the screen saver nor the monitor's power saving may start while the game runs.
    SDL_DisableScreenSaver();
}

TGSDLWindowHost::~TGSDLWindowHost() {
    FGLContext.reset();
    SDL_DestroyWindow(FWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TGSDLWindowHost::SetTitle(const std::string& Title) {
    SDL_SetWindowTitle(FWindow, Title.c_str());
}

std::string TGSDLWindowHost::GetTitle() const {
    return SDL_GetWindowTitle(FWindow);
}

void TGSDLWindowHost::Show() {
    if (GetVisible()) return;
    SDL_ShowWindow(FWindow);
    SDL_RaiseWindow(FWindow);
    // Without a window manager no focus event ever comes; the program counts as active once its
    // window shows. A real focus change later still deactivates it.
    TGHostEvent Event;
    Event.Kind = heActivate;
    Push(Event);
}

bool TGSDLWindowHost::GetVisible() const {
    return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SHOWN) != 0;
}

void TGSDLWindowHost::Minimize() {
    SDL_MinimizeWindow(FWindow);
}

bool TGSDLWindowHost::IsMinimized() const {
    return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MINIMIZED) != 0;
}

void TGSDLWindowHost::SetClientSize(int Width, int Height) {
    FBufferSize = {Width, Height};
    if (!GetFullScreen()) SDL_SetWindowSize(FWindow, Width, Height);
}

TGPoint TGSDLWindowHost::GetScreenSize() const {
    SDL_DisplayMode Mode;
    const int Display = SDL_GetWindowDisplayIndex(FWindow);
    if (SDL_GetDesktopDisplayMode(Display < 0 ? 0 : Display, &Mode) != 0) return FBufferSize;
    return {Mode.w, Mode.h};
}

void TGSDLWindowHost::CenterOnScreen() {
    SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void TGSDLWindowHost::SetFullScreen(bool Value) {
    // Full screen keeps the desktop's mode; the back buffer is scaled into it.
    if (SDL_SetWindowFullscreen(FWindow, Value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        throw Exception(Format("Cannot switch display modes: %s", SDL_GetError()));
}

bool TGSDLWindowHost::GetFullScreen() const {
    return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool TGSDLWindowHost::PollEvent(TGHostEvent& Event) {
    SDL_Event Raw;
    while (FPending.empty() && SDL_PollEvent(&Raw))
        Translate(Raw);
    if (FPending.empty()) return false;
    Event = FPending.front();
    FPending.pop_front();
    return true;
}

void TGSDLWindowHost::WaitEvent(int Milliseconds) {
    if (!FPending.empty()) return;
    SDL_Event Raw;
    if (SDL_WaitEventTimeout(&Raw, Milliseconds)) Translate(Raw);
}

void TGSDLWindowHost::SetCursorVisible(bool Value) {
    SDL_ShowCursor(Value ? SDL_ENABLE : SDL_DISABLE);
}

TGPoint TGSDLWindowHost::GetMousePos() const {
    // The global position: the last position seen inside the window would be stale once the
    // mouse has left it.
    int X = 0, Y = 0, Left = 0, Top = 0;
    SDL_GetGlobalMouseState(&X, &Y);
    SDL_GetWindowPosition(FWindow, &Left, &Top);
    return ToBuffer(X - Left, Y - Top);
}

void TGSDLWindowHost::WarpMouse(TGPoint Pos) {
    const TGPoint At = BufferToWindow(Pos, GetWindowSize(), FBufferSize);
    SDL_WarpMouseInWindow(FWindow, At.X, At.Y);
}

void TGSDLWindowHost::ShowMessage(TGMessageKind Kind, const std::string& Caption, const std::string& Text) {
    const Uint32 Flags = Kind == mkError     ? SDL_MESSAGEBOX_ERROR
                         : Kind == mkWarning ? SDL_MESSAGEBOX_WARNING
                                             : SDL_MESSAGEBOX_INFORMATION;
    // The line on stderr always: for logs and terminals, and for a display that cannot show a
    // box (no fonts on a bare X server).
    WriteMessageToStderr(Caption, Text);
    if (SDL_ShowSimpleMessageBox(Flags, Caption.c_str(), Text.c_str(), nullptr) != 0)
        ODSF("Message box: %s", SDL_GetError());
}

void TGSDLWindowHost::PresentBlankFrame() {
    // The blank frame never changes: paint it only when the window lost its picture, instead
    // of copying 800 x 600 black pixels to the display 90 times a second.
    if (!FNeedsRepaint) return;
    FNeedsRepaint = false;
    std::shared_ptr<IGGLContext> Context;
    if (!FGLFailed) {
        try {
            Context = GetGLContext();
            Context->MakeCurrent();
        } catch (const Exception& E) {
            // Reported once; the render backend raises the same reason when it is asked for.
            FGLFailed = true;
            Context.reset();
            ODSF("Blank frame: %s", E.what());
        }
    }
    if (!Context) {
        // No OpenGL on this window (or display): SDL's own surface can still show black.
        if (SDL_Surface* Surface = SDL_GetWindowSurface(FWindow)) {
            SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(FWindow);
        }
        return;
    }
    // The render backend may own the bindings: leave them as they were.
    GLint Framebuffer = 0, Viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &Framebuffer);
    glGetIntegerv(GL_VIEWPORT, Viewport);
    const TGPoint Size = Context->GetDrawableSize();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, Size.X, Size.Y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Context->SwapBuffers();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(Framebuffer));
    glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
}

std::shared_ptr<IGGLContext> TGSDLWindowHost::GetGLContext() {
    if (!FGLContext) FGLContext = std::make_shared<TGSDLGLContext>(FWindow);
    return FGLContext;
}

std::unique_ptr<IGProgressWindow> TGSDLWindowHost::CreateProgressWindow(int Width, int Height) {
    return std::make_unique<TGSDLProgressWindow>(Width, Height);
}

TGPoint TGSDLWindowHost::GetWindowSize() const {
    TGPoint Size;
    SDL_GetWindowSize(FWindow, &Size.X, &Size.Y);
    return Size;
}

TGPoint TGSDLWindowHost::ToBuffer(int X, int Y) const {
    return WindowToBuffer({X, Y}, GetWindowSize(), FBufferSize);
}

void TGSDLWindowHost::Translate(const SDL_Event& Raw) {
    TGHostEvent Event;
    switch (Raw.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (Raw.key.windowID != FWindowID) return;
        Event.Key = SDLKeyToVK(Raw.key.keysym.scancode, Raw.key.keysym.sym);
        if (Event.Key == 0) return;
        Event.AltHeld = (Raw.key.keysym.mod & KMOD_ALT) != 0 && Event.Key != VK_MENU;
        if (Raw.type == SDL_KEYUP) {
            Event.Kind = heKeyUp;
            Push(Event);
            return;
        }
        Event.Kind = heKeyDown;
        Push(Event);
        // With no window manager nobody turns Alt+F4 into a close request; with one, the key
        // never reaches the window. Either way exactly one close request comes.
        if (Event.AltHeld && Event.Key == VK_F4 && !Raw.key.repeat) {
            TGHostEvent Close;
            Close.Kind = heClose;
            Push(Close);
        }
        // These keys type a character of their own on Windows, and widgets expect it; a key
        // held with Alt types nothing.
        if (const char Char = KeyPressCharOf(Event.Key); Char && !Event.AltHeld) {
            TGHostEvent Press;
            Press.Kind = heKeyPress;
            Press.Char = Char;
            Push(Press);
        }
        return;
    }
    case SDL_TEXTINPUT: {
        if (Raw.text.windowID != FWindowID) return;
        if (SDL_GetModState() & KMOD_LALT) return;
        for (const char Char : Utf8ToWin1252(Raw.text.text)) {
            Event.Kind = heKeyPress;
            Event.Char = Char;
            Push(Event);
        }
        return;
    }
    case SDL_MOUSEMOTION:
        if (Raw.motion.windowID != FWindowID) return;
        Event.Kind = heMouseMove;
        Event.Pos = ToBuffer(Raw.motion.x, Raw.motion.y);
        Push(Event);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (Raw.button.windowID != FWindowID) return;
        bool Known = false;
        Event.Button = ButtonOf(Raw.button.button, Known);
        if (!Known) return;
        Event.Pos = ToBuffer(Raw.button.x, Raw.button.y);
        // Windows reports the second press of a double click as a double click followed by a
        // press; the widgets rely on that order.
        if (Raw.type == SDL_MOUSEBUTTONDOWN && Event.Button == mbLeft && Raw.button.clicks >= 2 &&
            Raw.button.clicks % 2 == 0) {
            TGHostEvent Double = Event;
            Double.Kind = heDblClick;
            Push(Double);
        }
        Event.Kind = Raw.type == SDL_MOUSEBUTTONDOWN ? heMouseDown : heMouseUp;
        Push(Event);
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (Raw.wheel.windowID != FWindowID) return;
        int Steps = Raw.wheel.y;
        if (Raw.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) Steps = -Steps;
        // One event per notch, as Windows sends one message per notch; a runaway count from a
        // smooth-scrolling device is capped.
        Event.Kind = Steps > 0 ? heMouseWheelUp : heMouseWheelDown;
        for (int I = 0; I < std::min(std::abs(Steps), 10); ++I)
            Push(Event);
        return;
    }
    case SDL_WINDOWEVENT:
        if (Raw.window.windowID != FWindowID) return; // the progress window refuses to close
        switch (Raw.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            FNeedsRepaint = true;
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Event.Kind = heActivate;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Event.Kind = heDeactivate;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            FReportedMinimized = true;
            Event.Kind = heMinimize;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (!FReportedMinimized) return;
            FReportedMinimized = false;
            Event.Kind = heRestore;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Event.Kind = heClose;
            break;
        default:
            return;
        }
        Push(Event);
        return;
    case SDL_QUIT:
        Event.Kind = heClose;
        Push(Event);
        return;
    default:
        return;
    }
}

std::unique_ptr<IGRenderBackend> TGSDLWindowHost::CreateRenderBackend() {
    return std::make_unique<TGGLRenderBackend>(GetGLContext());
}
