/*
 * Implements the single process-wide event pump over an IGWindowHost. Events are taken one at a
 * time through NextEvent, which first turns a pending SIGINT or SIGTERM into a close event. Each
 * event goes to Dispatch, where message hooks run before the per-kind handlers. When the host has
 * nothing pending, Idle runs OnIdle instead. Run, HandleMessage and ProcessMessages differ only in
 * whether they loop and whether they idle, so nested loops can call them from inside handlers.
 */
#include "UGEventPump.h"

#include "UGError.h"

#include <csignal>

// Set by the constructor and cleared only by the destructor of the pump that set it, so it is null
// before the first pump and after it goes.
TGEventPump* EventPump = nullptr;

namespace {

// Written only by the signal handler and read and cleared by NextEvent; volatile sig_atomic_t is
// the type a handler may write portably.
volatile std::sig_atomic_t SignalPending = 0;

extern "C" void OnTerminationSignal(int) {
    SignalPending = 1;
}

// Handlers are plain functions, so that a handler that clears itself (a hook that removes
// itself, a plug-in that unhooks) does not destroy the function object it runs in.
template <typename F, typename... A> void Call(const F& Handler, A&&... Args) {
    if (Handler) {
        const F Copy = Handler;
        Copy(std::forward<A>(Args)...);
    }
}

} // namespace

TGEventPump::TGEventPump(IGWindowHost& Host) : FHost(Host) {
    // The check comes before the global is set, so a refused second pump leaves the first one
    // registered.
    if (EventPump) throw Error("Only one event pump may exist");
    EventPump = this;
}

TGEventPump::~TGEventPump() {
    if (EventPump == this) EventPump = nullptr;
}

void TGEventPump::InstallSignalHandlers() {
    struct sigaction Action {};
    Action.sa_handler = OnTerminationSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
}

void TGEventPump::Run() {
    while (!FTerminated)
        HandleMessage();
}

void TGEventPump::HandleMessage() {
    TGHostEvent Event;
    if (NextEvent(Event))
        Dispatch(Event);
    else
        Idle();
}

void TGEventPump::ProcessMessages() {
    TGHostEvent Event;
    // Stops as soon as the host reports no event; OnIdle never runs here, so a busy caller gets
    // control back at once.
    while (NextEvent(Event))
        Dispatch(Event);
}

int TGEventPump::AddMessageHook(TGMessageHook Hook) {
    // Ids count up from 1 and each call takes the next one, so an id names one hook for as long as
    // it lives.
    FHooks.emplace_back(FNextHookId, std::move(Hook));
    return FNextHookId++;
}

void TGEventPump::RemoveMessageHook(int Id) {
    // An unknown or already removed id is ignored.
    for (auto It = FHooks.begin(); It != FHooks.end(); ++It)
        if (It->first == Id) {
            FHooks.erase(It);
            return;
        }
}

void TGEventPump::HandleException(const std::exception& E) {
    if (OnException) {
        OnException(E);
        return;
    }
    FHost.ShowMessage(mkError, FTitle, E.what());
}

bool TGEventPump::NextEvent(TGHostEvent& Event) {
    // A pending signal goes before host events: it becomes a fresh close event with every other
    // field reset, so the close query and Control.OnClose run as for the window's button.
    if (SignalPending) {
        SignalPending = 0;
        Event = TGHostEvent{};
        Event.Kind = heClose;
        return true;
    }
    return FHost.PollEvent(Event);
}

void TGEventPump::Dispatch(TGHostEvent& Event) {
    try {
        // A copy, so that hooks may add or remove hooks while the event passes them.
        const auto Hooks = FHooks;
        // The first hook that answers true ends the dispatch: later hooks and the handlers below
        // never see the event.
        for (const auto& Hook : Hooks)
            if (Hook.second(Event)) return;
        switch (Event.Kind) {
        case heKeyDown:
            Call(Control.OnKeyDown, Event.Key);
            break;
        case heKeyUp:
            Call(Control.OnKeyUp, Event.Key);
            break;
        case heKeyPress:
            Call(Control.OnKeyPress, Event.Char);
            break;
        case heMouseMove:
            Call(Control.OnMouseMove, Event.Pos);
            break;
        case heMouseDown:
            Call(Control.OnMouseDown, Event.Button, Event.Pos);
            break;
        case heMouseUp:
            Call(Control.OnMouseUp, Event.Button, Event.Pos);
            break;
        case heMouseWheelUp:
            Call(Control.OnMouseWheelUp);
            break;
        case heMouseWheelDown:
            Call(Control.OnMouseWheelDown);
            break;
        case heDblClick:
            Call(Control.OnDblClick);
            break;
        case heActivate:
            Call(OnActivate);
            break;
        case heDeactivate:
            Call(OnDeactivate);
            break;
        case heMinimize:
            Call(OnMinimize);
            break;
        case heRestore:
            Call(OnRestore);
            break;
        case heClose: {
            // Starts true, so with no OnCloseQuery installed the window closes; Terminate then
            // ends Run and any nested loop that checks GetTerminated.
            bool CanClose = true;
            Call(OnCloseQuery, CanClose);
            if (CanClose) {
                Call(Control.OnClose);
                Terminate();
            }
            break;
        }
        case heNone:
            break;
        }
    } catch (const std::exception& E) {
        // An exception from a hook or handler drops the rest of that event's handling; the loop
        // goes on with the next event.
        HandleException(E);
    }
}

void TGEventPump::Idle() {
    // Starts true: with no idle handler, or one that leaves it alone, the pump waits for input
    // instead of spinning.
    bool Done = true;
    try {
        Call(OnIdle, Done);
    } catch (const std::exception& E) {
        HandleException(E);
    }
    // Sleep until input comes, but not so long that a signal waits for it.
    if (Done && !FTerminated) FHost.WaitEvent(100);
}
