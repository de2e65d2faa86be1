#pragma once
// The first window of the program until the real start-up screens exist: it covers the screen
// with black and, like the main menu, runs the exit handling from its update, so that closing
// the window ends the program cleanly.

#include "UGAppWindow.h"
#include "UGObject.h"

class TBlankScreen : public TGObject, public IGAppWindow {
    TG_CLASS(TBlankScreen, TGObject)
    explicit TBlankScreen(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    TGObject* GetWindowObject() override { return this; }
    bool GetVisible() const override { return FVisible; }
    void Hide() override { FVisible = false; }
    bool CoversEntireScreen() const override { return true; }
    bool GetReadyToDraw() const override { return FReadyToDraw; }
    void DrawTree() override {}
    void UpdateTree(float Interval) override;
    void Activate() override {}
    void Deactivate() override {}
    void ApplicationActivateHelper() override {}
    void ApplicationDeactivateHelper() override {}
    void KeyDown(std::uint8_t) override {}
    void KeyUp(std::uint8_t) override {}
    void KeyPress(char) override {}
    void MouseDown(TGMouseButton) override {}
    void MouseUp(TGMouseButton) override {}
    void MouseMove() override {}
    void MouseWheelUp() override {}
    void MouseWheelDown() override {}
    void DblClick() override {}

private:
    bool FVisible = true;
    bool FReadyToDraw = false;
};
