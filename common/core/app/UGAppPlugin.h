#pragma once
// The plug-in chain through which input and frames reach the application object: the input
// plug-in, optionally the recorder or the player, and the application object last. Each base
// operation forwards the same call to the next plug-in of the framework's list; an override
// decides itself whether and when to forward.

#include "UGObject.h"
#include "UGWindowHost.h"

#include <cstdint>

// A set of mouse buttons.
using TGMouseButtons = std::uint8_t;
constexpr TGMouseButtons MouseButtonBit(TGMouseButton Button) {
    return TGMouseButtons(1u << Button);
}

class TGAppPlugin : public TGObject {
    TG_CLASS(TGAppPlugin, TGObject)
    explicit TGAppPlugin(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    virtual void Initialize();
    virtual void Finalize();
    virtual void AppActivate();
    virtual void AppDeactivate();
    virtual void KeyDown(std::uint8_t Key); // virtual-key code
    virtual void KeyPress(char Key);        // Windows-1252 character
    virtual void KeyUp(std::uint8_t Key);
    virtual void MouseWheelUp();
    virtual void MouseWheelDown();
    virtual void MouseMove(TGPoint Pos); // application (back-buffer) pixels
    virtual void MouseDown(TGMouseButton Button);
    virtual void MouseUp(TGMouseButton Button);
    virtual void DblClick();
    // One frame at TickCount milliseconds of game time; Success tells whether it was drawn.
    virtual void Draw(bool& Success, std::int64_t TickCount);
    // Time passes without a drawn frame (minimised, or the frame could not be drawn).
    virtual void Idle(std::int64_t TickCount);
    // The player asks the program to close (the close button, Alt+F4, SIGTERM). The framework
    // sends the event pump's close requests down the chain, so that they are recorded and
    // replayed like any input; the last plug-in (the application object) runs the pump's close
    // query and, when it agrees, closes the window and ends the loop.
    virtual void AppClose();

    // The plug-in after this one in the framework's list; null for the last one, and for a
    // plug-in used without a framework. A plug-in missing from an existing framework's list
    // raises the generic error.
    TGAppPlugin* GetNextPlugin() const;
};
