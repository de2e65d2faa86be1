#pragma once
// The event pump: the program's message loop over the window host. It hands each event to the
// handlers that the shell installs (the main window's message filter and close query, the input
// plug-in's control and activation handlers) and, when nothing is pending, runs the idle handler
// that produces frames. It is re-entrant: a modal window, a progress report or the recording
// player pumps from inside a handler, and events keep their order because each one is taken
// only when it is handled. An exception from a handler is reported and the loop goes on.

#include "UGWindowHost.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

// The main window's input events, as the input plug-in hooks them.
struct TGControlEvents {
    std::function<void(std::uint8_t Key)> OnKeyDown;
    std::function<void(std::uint8_t Key)> OnKeyUp;
    std::function<void(char Key)> OnKeyPress;
    std::function<void(TGMouseButton Button, TGPoint Pos)> OnMouseDown;
    std::function<void(TGMouseButton Button, TGPoint Pos)> OnMouseUp;
    std::function<void(TGPoint Pos)> OnMouseMove;
    std::function<void()> OnMouseWheelUp;
    std::function<void()> OnMouseWheelDown;
    std::function<void()> OnDblClick;
    // The window closes: only after the close query agreed.
    std::function<void()> OnClose;
};

class TGEventPump {
public:
    // Answers true when the hook handled the event, which then goes no further. A hook may also
    // change the event before it passes on.
    using TGMessageHook = std::function<bool(TGHostEvent& Event)>;

    // Becomes the process's pump (EventPump); the host must outlive it.
    explicit TGEventPump(IGWindowHost& Host);
    ~TGEventPump();
    TGEventPump(const TGEventPump&) = delete;
    TGEventPump& operator=(const TGEventPump&) = delete;

    IGWindowHost& GetHost() const { return FHost; }
    // The application's title: the caption of its message boxes.
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Title) { FTitle = Title; }

    // Handles events and idles until Terminate.
    void Run();
    // Handles one pending event; with none, runs the idle handler, and when that reports that it
    // is done (or there is none), waits a little for the next event.
    void HandleMessage();
    // Handles every pending event, without idling: lets windows repaint and input arrive while
    // the caller is busy.
    void ProcessMessages();
    // Asks the loop to end; nested loops see it through GetTerminated and end too.
    void Terminate() { FTerminated = true; }
    bool GetTerminated() const { return FTerminated; }
    bool IsMinimized() const { return FHost.IsMinimized(); }

    // Filters that see every event first, in the order added (the main window's message filter,
    // the recording player's hook). Answers an id for RemoveMessageHook.
    int AddMessageHook(TGMessageHook Hook);
    void RemoveMessageHook(int Id);

    // Reports an exception that a handler let out: an error box with the application's title and
    // the exception's text (stderr without display). Replaceable through OnException.
    void HandleException(const std::exception& E);

    // The application's events. Done starts true: an idle handler that wants to be called again
    // at once, instead of after the next event, sets it to false.
    std::function<void(bool& Done)> OnIdle;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    // Asked on a close request before the window closes; CanClose starts true.
    std::function<void(bool& CanClose)> OnCloseQuery;
    std::function<void(const std::exception& E)> OnException;
    TGControlEvents Control;

    // Turns SIGINT and SIGTERM into close requests, so that they run the program's exit handling
    // like the window's close button. A second signal of the same kind ends the process at once,
    // in case the exit handling cannot run.
    static void InstallSignalHandlers();

private:
    bool NextEvent(TGHostEvent& Event);
    void Dispatch(TGHostEvent& Event);
    void Idle();

    IGWindowHost& FHost;
    std::string FTitle;
    std::vector<std::pair<int, TGMessageHook>> FHooks;
    int FNextHookId = 1;
    bool FTerminated = false;
};

// The process's pump while one exists; null otherwise.
extern TGEventPump* EventPump;
