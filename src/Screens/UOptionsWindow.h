#pragma once
// The options window: full screen, sound and music volume, language, and a credits page. It is a
// book of two page pairs, "OptionsPageLeft"/"OptionsPageRight" and "CreditsPageLeft"/
// "CreditsPageRight", of which one pair shows at a time; turning hides the right-hand page with its
// hide effect (the page turn) and shows the other pair once every page stands still.
//
// Every change is made on the devices at once, so that the player hears and sees it while the
// window is open (a new language shows in every open window at once); OK writes the settings
// into the current profile's brief information (and logs the devices' ones in its statistics),
// Cancel puts back what was in force when the window opened.
//
// The window is shown modally by its caller (CreateShowAndFree: it plays its own show effect over
// the window below); everything it does happens in its update and its handlers, which tests call
// directly.

#include "UFadeWindow.h"
#include "UGMath.h"
#include "UGSound.h"

#include <array>
#include <string>

class TGButton;
class TGCheckBox;
class TGProgressBar;

// The devices' settings as the options window sees them. Without an application (or its device)
// the getters answer the defaults (windowed, volume 100) and the setters do nothing.
bool GetDeviceFullScreen();
// Switches the screen mode when it differs from Value; a device that cannot change its mode stays.
void SetDeviceFullScreen(bool Value);
TGVolume GetDeviceSoundVolume();
TGVolume GetDeviceMusicVolume();
void SetDeviceSoundVolume(TGVolume Value);
void SetDeviceMusicVolume(TGVolume Value);

// Makes the current profile's settings those of the devices: its screen mode, sound volume and
// music volume, and makes its language the dictionary's (ApplyProfileLanguage). Nothing without a
// current profile.
void ApplyOptions();

class TOptionsWindow : public TFadeWindow {
    TG_CLASS(TOptionsWindow, TFadeWindow)
    // Copies "OptionsWindow.win" and remembers the devices' settings as the ones to restore.
    // Raises "Resource \"OptionsWindow.win\" not found" without it; a widget the window works with
    // that the template lacks is a data error (the window works on without it). Escape cancels.
    explicit TOptionsWindow(TGObject* AOwner = nullptr);

    // The fade, then: the check box follows the device, a held slider drags its volume, held
    // Dec/Inc buttons step theirs by 1, the bars and sliders show the devices' volumes, and a
    // pending page turn finishes once all four pages stand still.
    void Update(float Interval) override;
    // The book lies over the screen that opened it, which stays visible around it.
    bool CoversEntireScreen() const override { return false; }

    // Starts turning to the credits pair or back to the options pair.
    void ShowCredits();
    void ShowOptions();
    // Steps the dictionary to the next of its languages (after the last comes the first) at once:
    // every text on the screen shows in it, the button's own caption too ("$Language name$").
    void BtnLanguageClick();
    // Logs and stores the settings in the current profile, then closes. The language is stored
    // as the profile's own unless it is the one selected at start, which a profile follows
    // without a choice of its own.
    void BtnOkClick();
    // Restores the settings from when the window opened, then closes.
    void BtnCancelClick();
    // A mouse button went down on the sound (Which = 1) or music (2) slider: the left one grabs it
    // where it was pressed.
    void SliderMouseDown(int Which, TGMouseButton Button);

    // Where a slider of width SliderWidth goes over a bar at BarLeft, BarWidth wide, showing
    // Position (0..100): its ends reach 5 units beyond the bar's on the left and 9 on the right.
    static float SliderLeft(float BarLeft, float BarWidth, float SliderWidth, float Position);
    // The volume a drag leads to: Volume moved by Shift units of the slider's track, rounded to
    // the nearest integer and kept within 0..100. A track without length moves nothing.
    static TGVolume DraggedVolume(TGVolume Volume, float Shift, float BarWidth, float SliderWidth);

    // "Options" or "Credits" while a page turn runs, else empty.
    const std::string& GetMovingTo() const { return FMovingTo; }
    // 0 nothing dragged, 1 the sound slider, 2 the music slider.
    int GetDragState() const { return FState; }
    bool GetInitialIsFullScreen() const { return FInitialIsFullScreen; }
    TGVolume GetInitialSoundVolume() const { return FInitialSoundVolume; }
    TGVolume GetInitialMusicVolume() const { return FInitialMusicVolume; }
    const std::string& GetInitialLanguage() const { return FInitialLanguage; }

private:
    // Binds the copied template's widgets; raises naming a missing one.
    void BindWidgets();
    struct TVolumeControls {
        TGProgressBar* Fill = nullptr;
        TGButton* Slider = nullptr;
        TGButton* Dec = nullptr;
        TGButton* Inc = nullptr;
    };
    TVolumeControls BindVolume(const char* Group, int Which);
    void TurnTo(const char* Pair, const char* HiddenPage, const char* Below);
    void RefreshBarPosition(TGProgressBar* Bar, TGButton* Slider);
    void Close();
    // One of the four pages by its name.
    TGWidget* Page(const std::string& Name) const;

    std::string FMovingTo;
    int FState = 0;
    TGPoint FCursorPos;
    bool FInitialIsFullScreen = false;
    TGVolume FInitialSoundVolume = 100;
    TGVolume FInitialMusicVolume = 100;
    std::string FInitialLanguage;

    // "OptionsPageLeft", "OptionsPageRight", "CreditsPageLeft", "CreditsPageRight".
    std::array<TGWidget*, 4> FPages{};
    TGCheckBox* FFullScreen = nullptr;
    TVolumeControls FSound;
    TVolumeControls FMusic;
};
