#pragma once
// The first window of the program until the real start-up screens exist: the title picture of
// the game data (the marsh village at night with a few of the objects the player will find),
// drawn from its pictures when the data has them, black otherwise, with the title in the data's
// fonts and the title music. Like the main menu it runs
// the exit handling from its update, so that closing the window ends the program cleanly.

#include "UGAppWindow.h"
#include "UGObject.h"

#include <utility>
#include <vector>

class TGGraphic;
class TGText;

class TTitlePicture : public TGObject, public IGAppWindow {
    TG_CLASS(TTitlePicture, TGObject)
    explicit TTitlePicture(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    TGObject* GetWindowObject() override { return this; }
    bool GetVisible() const override { return FVisible; }
    void Hide() override { FVisible = false; }
    bool CoversEntireScreen() const override { return true; }
    bool GetReadyToDraw() const override { return FReadyToDraw; }
    void DrawTree() override;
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
    // One picture of the scene: where its pivot goes, and its scale. The picture is still, so
    // that every frame of it is the same.
    struct TPlacement {
        const char* URL;
        float X, Y, PivotX, PivotY, Scale;
        TGGraphic* Graphic = nullptr;
    };
    void LoadPictures();
    // A line of text in Font (when the data has it), centred across the screen at Y.
    TGText* NewLine(const char* Font, const char* Text, float Y, float Height);

    bool FVisible = true;
    bool FReadyToDraw = false;
    bool FLoaded = false;
    std::vector<TPlacement> FPictures;
    std::vector<std::pair<TGText*, float>> FLines; // and where their tops go
};
