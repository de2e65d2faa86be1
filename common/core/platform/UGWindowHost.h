#pragma once
// The window host: the one place where the game meets the desktop. The application shell talks
// only to this interface; UGSDLWindowHost implements it over SDL2 with a real window, and
// UGHeadlessWindowHost without any display, for tests, tools and --headless runs.

#include "UGMath.h"
#include "UGRenderBackend.h"

#include <cstdint>
#include <memory>
#include <string>

// What happened at the window, in the engine's terms (virtual keys, 8-bit characters,
// back-buffer pixels).
enum TGHostEventKind : std::uint8_t {
    heNone,
    heKeyDown,  // Key; auto-repeat delivers further heKeyDown without heKeyUp
    heKeyUp,    // Key
    heKeyPress, // Char
    heMouseMove,
    heMouseDown, // Button, Pos
    heMouseUp,   // Button, Pos
    heMouseWheelUp,
    heMouseWheelDown,
    heDblClick,   // Pos; comes before the heMouseDown of the second press, as on Windows
    heActivate,   // the window got the focus (or was shown where no focus ever arrives)
    heDeactivate, // the window lost the focus
    heMinimize,
    heRestore,
    heClose, // a close request: close button, Alt+F4, SIGTERM or SIGINT
};

enum TGMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

struct TGHostEvent {
    TGHostEventKind Kind = heNone;
    std::uint8_t Key = 0; // virtual-key code
    char Char = 0;        // Windows-1252
    TGMouseButton Button = mbLeft;
    TGPoint Pos;          // back-buffer pixels
    bool AltHeld = false; // Alt was held when the key went down (a "system key" on Windows)
};

enum TGMessageKind : std::uint8_t { mkInformation, mkWarning, mkError };

// The start-up progress window: a borderless picture with a bar, centred on the screen.
class IGProgressWindow {
public:
    virtual ~IGProgressWindow() = default;
    virtual void Show() = 0;
    virtual bool GetVisible() const = 0;
    // Draws the bar BarWidth pixels wide (0 hides it).
    virtual void SetBarWidth(int BarWidth) = 0;
};

class IGWindowHost {
public:
    virtual ~IGWindowHost() = default;

    // True for a host that has no display: message boxes go to stderr.
    virtual bool IsHeadless() const = 0;

    virtual void SetTitle(const std::string& Title) = 0;
    virtual std::string GetTitle() const = 0;
    // The window starts hidden; Show also counts as activation when no focus event ever comes
    // (no window manager), so the program is active once its window is visible.
    virtual void Show() = 0;
    virtual bool GetVisible() const = 0;
    virtual void Minimize() = 0;
    virtual bool IsMinimized() const = 0;

    // The drawing surface: the virtual back buffer that frames are drawn into. Positions in
    // events are in its pixels, whatever the window's size.
    virtual void SetClientSize(int Width, int Height) = 0;
    virtual TGPoint GetClientSize() const = 0;
    virtual TGPoint GetScreenSize() const = 0;
    virtual void CenterOnScreen() = 0;
    virtual void SetFullScreen(bool Value) = 0;
    virtual bool GetFullScreen() const = 0;

    // Takes the next pending event; false when there is none.
    virtual bool PollEvent(TGHostEvent& Event) = 0;
    // Waits up to Milliseconds for an event to arrive (it is left pending).
    virtual void WaitEvent(int Milliseconds) = 0;

    virtual void SetCursorVisible(bool Value) = 0;
    // Where the mouse is, in back-buffer pixels (outside the buffer when the mouse is).
    virtual TGPoint GetMousePos() const = 0;
    // Moves the system cursor to a back-buffer position.
    virtual void WarpMouse(TGPoint Pos) = 0;

    // A modal message box without owner window, and one line on stderr ("Caption: Text"); a host
    // without display writes only the line.
    virtual void ShowMessage(TGMessageKind Kind, const std::string& Caption, const std::string& Text) = 0;

    // Shows a black frame, as long as nothing draws real ones.
    virtual void PresentBlankFrame() = 0;

    virtual std::unique_ptr<IGProgressWindow> CreateProgressWindow(int Width, int Height) = 0;

    // The render backend that draws this host's frames: OpenGL in the window, or offscreen
    // through EGL for a host without display. Raises with the reason when none can be made.
    virtual std::unique_ptr<IGRenderBackend> CreateRenderBackend() = 0;
};

// The back-buffer pixel under a window pixel, when a BufferW x BufferH buffer is shown scaled
// to fit a WindowW x WindowH window, keeping its proportions and centred (letterboxed).
TGPoint WindowToBuffer(TGPoint WindowPos, TGPoint WindowSize, TGPoint BufferSize);
// The reverse: the window pixel that shows a back-buffer pixel.
TGPoint BufferToWindow(TGPoint BufferPos, TGPoint WindowSize, TGPoint BufferSize);
// The window rectangle that shows the buffer (the rest is the black border).
TGRect LetterboxRect(TGPoint WindowSize, TGPoint BufferSize);

// One line on stderr: "Caption: Text". What hosts without display show instead of a box.
void WriteMessageToStderr(const std::string& Caption, const std::string& Text);
