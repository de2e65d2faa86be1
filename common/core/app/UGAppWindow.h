#pragma once
// What the application object needs of a window on its stack. The user-interface window class
// implements it; until then a screen of the game may implement it directly. The stack does not
// own its windows: they are resources or screens owned elsewhere, and Finalize frees whatever
// is still stacked through GetWindowObject.

#include "UGWindowHost.h"

#include <cstdint>

class TGObject;

class IGAppWindow {
public:
    // The window's object, freed when the application finalises with the window still stacked.
    virtual TGObject* GetWindowObject() = 0;

    virtual bool GetVisible() const = 0;
    // Hides the window (runs its hide effects); a modal window is popped once it is hidden.
    virtual void Hide() = 0;
    // Whether the window hides everything below it, so that lower windows need not be drawn.
    virtual bool CoversEntireScreen() const = 0;
    // The window has been advanced at least once.
    virtual bool GetReadyToDraw() const = 0;
    virtual void DrawTree() = 0;
    // Advances the window and its children by Interval seconds.
    virtual void UpdateTree(float Interval) = 0;

    // The window becomes the top window again, or stops being it.
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // The application gains or loses the focus.
    virtual void ApplicationActivateHelper() = 0;
    virtual void ApplicationDeactivateHelper() = 0;

    // Input for the top window; positions are read from the application.
    virtual void KeyDown(std::uint8_t Key) = 0;
    virtual void KeyUp(std::uint8_t Key) = 0;
    virtual void KeyPress(char Key) = 0;
    virtual void MouseDown(TGMouseButton Button) = 0;
    virtual void MouseUp(TGMouseButton Button) = 0;
    virtual void MouseMove() = 0;
    virtual void MouseWheelUp() = 0;
    virtual void MouseWheelDown() = 0;
    virtual void DblClick() = 0;

protected:
    // Not deleted through this interface: the window's owner frees it.
    ~IGAppWindow() = default;
};
