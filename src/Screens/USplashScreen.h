#pragma once
// The program's first window: the game data's "SplashScreen.win", faded in from black, shows the
// studio logo ("Logos\BrindleLogo.ani") in its picture "Logos", then one logo for each extra
// picture "logos\Logo01.png" ... "logos\Logo10.png" found beside the game data on disk (a
// publisher's, put there without rebuilding the archive), each through "Logos\HarbourLogo.ani".
// A click on the logo or the switch "NoSplash" runs the logo to its end; Escape skips them all.
// Once hidden the splash stops every sound and starts the main menu. Like every screen it runs
// the exit handling from its update, so that a close request hides it and the program ends.

#include "UFadeWindow.h"

#include <functional>
#include <string>

class TSplashScreen : public TFadeWindow {
    TG_CLASS(TSplashScreen, TFadeWindow)
    // Copies "SplashScreen.win" (raises "Resource \"SplashScreen.win\" not found" without it) and
    // loads the extra logos.
    explicit TSplashScreen(TGObject* AOwner = nullptr);

    // At most this many extra logos are looked for.
    static constexpr int MaxExtraLogos = 10;
    // The file of extra logo N (1 ... MaxExtraLogos) relative to the game data's folder, which is
    // also its URL in the resource library: "logos\LogoNN.png".
    static std::string ExtraLogoURL(int N);

    // The logo shown: -1 before the first, 0 the studio logo, N the extra logo N.
    int GetMode() const { return FMode; }
    // The extra logos found: the files 01, 02, ... up to the first one missing.
    int GetLogosCount() const { return FLogosCount; }

    // Runs the logo shown to its end; the next update moves on.
    void LogosClick();

    void Update(float Interval) override;
    // Escape hides the splash at once (the logos left are skipped).
    void KeyDown(std::uint8_t Key) override;
    // Stops every sound, then ShowNext.
    void AfterHide() override;

    // What follows the splash once it has hidden: LoadAndShowMainMenu unless replaced.
    std::function<void()> ShowNext;

private:
    // Puts every extra logo file into the resource library, once per library: a second splash
    // of the same run finds them there.
    void LoadLogos();
    void ShowLogo(int Mode);
    void HideSplash();

    int FMode = -1;
    int FLogosCount = 0;
    bool FHideRequested = false;
    bool FHiding = false;
    TGPicture* FLogos = nullptr;
};

// Asks the program to close exactly as the window's close button does: the close query decides,
// and the game's answers the request through the exit handling of the screens.
void RequestAppClose();
