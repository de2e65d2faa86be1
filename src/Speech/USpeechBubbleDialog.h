#pragma once
// The speech bubble of the game screen: a window ("SpeechBubbleDialog.win") around the label
// "TextLabel" that sizes itself to the text in whole 16-pixel cells, stands beside the speaker's
// root point in the direction of its orientation with a tail pointing at it, fades in, stays for
// a time that grows with the number of text lines ("SecondsPerSpeechLine" of "Misc.cfg", at most
// "SpeechTimeInSecondsMin" seconds) and fades out. The template's picture "Avatar" shows the
// speaker's picture, "NameBack" and the label "Name" the speaker's name; all three are optional.
// The game screen keeps one bubble, hidden at start, and reuses it for every line. Main thread
// only; needs the application (the template, the pictures, "Misc.cfg").

#include "UFadeWindow.h"
#include "UGMath.h"
#include "USpeechPositions.h"

#include <cstdint>
#include <string>

class TGGraphic;
class TGLabel;
class TGSprite;

enum TGWindowState : std::uint8_t {
    gwsNone = 0,    // shown, counting the time
    gwsShowing = 1, // fading in
    gwsHidding = 2, // fading out
};

class TSpeechBubbleDialog : public TFadeWindow {
    TG_CLASS(TSpeechBubbleDialog, TFadeWindow)
    // Copies "SpeechBubbleDialog.win"; raises the engine error when the data has no such window
    // or the window has no label "TextLabel". The bubble starts hidden and transparent.
    explicit TSpeechBubbleDialog(TGObject* AOwner = nullptr);

    // Opacity units (of 0..255) per millisecond: a fade takes about 255 ms.
    static constexpr float CAppearSpeed = 1.0f;
    // The tail graphic's size as drawn (width, height).
    static constexpr TGPoint CCornerSize{36, 17};
    // The size of a cell of the bubble's inside and the width of its border.
    static constexpr int CSegment = 16;
    // The sound played as a bubble shows; played only when the data has it.
    static constexpr const char* CShowSfxURL = "Game\\Chapter_01\\Location_01\\speak4.ogg";

    // Starts a fade-in from transparent and makes the bubble visible.
    void Show(TGShowOptions Options = 0) override;
    // Hides the bubble at once (transparent, counting stopped), then tells OnHide.
    void Hide(TGHideOptions Options) override;
    using TFadeWindow::Hide;

    // Each setter stores its value and lays the bubble out again (Update (0)).
    TGFlatVector GetRootPosition() const { return FRootPosition; }
    void SetRootPosition(TGFlatVector Value);
    TGDirection GetOrientation() const { return FOrientation; }
    void SetOrientation(TGDirection Value);
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& Value);
    const std::string& GetAvatarName() const { return FAvatarName; }
    void SetAvatarName(const std::string& Value);
    const std::string& GetAvatarURL() const { return FAvatarURL; }
    // A URL the data lacks is reported as a data error and shows no picture.
    void SetAvatarURL(const std::string& Value);

    TGWindowState GetWinState() const { return FWinState; }
    std::uint8_t GetCurrentAlpha() const { return FCurrentAlpha; }
    float GetCurrentTime() const { return FCurrentTime; }
    // Whole seconds the bubble stays between its fades.
    std::int32_t GetDisappearTime() const { return FDisappearTime; }
    // The inside's size in cells.
    std::int32_t GetXSegs() const { return FXSegs; }
    std::int32_t GetYSegs() const { return FYSegs; }

    // Told after every Hide, whoever hid the bubble.
    TGWidgetNotifyEvent OnHide;

    // Fades, counts the time shown, and lays the bubble out: the text's size, the window's place
    // by the orientation (kept on the screen with its border), the avatar and name.
    void Update(float Interval) override;
    // The bubble's inside, border and tail, then the template's widgets.
    void Draw() override;
    // The inside's rectangle, bounds included.
    bool InternalHit(TGFlatVector V) override;

private:
    void Layout();
    void PlaceAvatar();
    void KeepOnScreen();
    TGSprite* Piece(const char* URL) const;

    float FCurrentAlphaSingle = 0;
    std::uint8_t FCurrentAlpha = 0;
    float FCurrentTime = 0;
    std::int32_t FDisappearTime = 0;
    // "Misc.cfg": seconds a line of text stays, and the most seconds any text stays.
    std::int32_t FSecondsPerLine = 4;
    std::int32_t FMaxSeconds = 3;
    TGFlatVector FRootPosition;
    TGDirection FOrientation = dN;
    std::string FText;
    std::int32_t FXSegs = 0;
    std::int32_t FYSegs = 0;
    TGWindowState FWinState = gwsShowing;
    std::string FAvatarURL;
    std::string FAvatarName;
    TGGraphic* FAvatarGfx = nullptr; // the library's, found by SetAvatarURL
    TGLabel* FTextLabel = nullptr;
};
