/*
 * Gives every plug-in operation a default that hands the same call to the next plug-in in
 * AppFramework's list. GetNextPlugin finds that plug-in by searching the list for this one on each
 * call. On the last plug-in the forwards stop silently, except AppClose, which there carries out
 * the pump's close handling itself.
 */
#include "UGAppPlugin.h"

#include "UGAppFramework.h"
#include "UGError.h"
#include "UGEventPump.h"

TGAppPlugin* TGAppPlugin::GetNextPlugin() const {
    if (!AppFramework) return nullptr;
    const TGCollection& Plugins = AppFramework->GetPlugins();
    const int Index = Plugins.IndexOf(this);
    if (Index < 0) throw Error();
    // In a chain of three, the plug-in at index 1 gets the one at index 2, and the one at index 2
    // gets null because 3 is not below the count.
    return Index + 1 < Plugins.GetCount() ? static_cast<TGAppPlugin*>(Plugins.GetItem(Index + 1)) : nullptr;
}

void TGAppPlugin::Initialize() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->Initialize();
}

void TGAppPlugin::Finalize() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->Finalize();
}

void TGAppPlugin::AppActivate() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->AppActivate();
}

void TGAppPlugin::AppDeactivate() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->AppDeactivate();
}

void TGAppPlugin::KeyDown(std::uint8_t Key) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->KeyDown(Key);
}

void TGAppPlugin::KeyPress(char Key) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->KeyPress(Key);
}

void TGAppPlugin::KeyUp(std::uint8_t Key) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->KeyUp(Key);
}

void TGAppPlugin::MouseWheelUp() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->MouseWheelUp();
}

void TGAppPlugin::MouseWheelDown() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->MouseWheelDown();
}

void TGAppPlugin::MouseMove(TGPoint Pos) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->MouseMove(Pos);
}

void TGAppPlugin::MouseDown(TGMouseButton Button) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->MouseDown(Button);
}

void TGAppPlugin::MouseUp(TGMouseButton Button) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->MouseUp(Button);
}

void TGAppPlugin::DblClick() {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->DblClick();
}

void TGAppPlugin::Draw(bool& Success, std::int64_t TickCount) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->Draw(Success, TickCount);
}

void TGAppPlugin::Idle(std::int64_t TickCount) {
    if (TGAppPlugin* Next = GetNextPlugin()) Next->Idle(TickCount);
}

void TGAppPlugin::AppClose() {
    if (TGAppPlugin* Next = GetNextPlugin()) {
        Next->AppClose();
        return;
    }
    // What the pump does with a close request that no hook takes.
    if (!EventPump) return;
    bool CanClose = true;
    // A handler may clear CanClose to veto the close; nothing further happens then.
    if (EventPump->OnCloseQuery) EventPump->OnCloseQuery(CanClose);
    if (!CanClose) return;
    // The window's close handler runs before Terminate; when the input plug-in is hooked, this
    // handler is its ControlClose, which sets the application's closing flag.
    if (EventPump->Control.OnClose) EventPump->Control.OnClose();
    EventPump->Terminate();
}
