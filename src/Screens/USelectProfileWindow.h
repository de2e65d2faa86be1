#pragma once
// The profile window ("SelectProfileWindow.win"): the profiles by name on the buttons
// "BtnPlayer01" to "BtnPlayer05" (the current one marked by its child "Selector"), "BtnNew" for a
// new profile while fewer than five exist, "BtnDelete" for the current one, "BtnOk" to play.

#include "UFadeWindow.h"

#include <array>
#include <functional>
#include <string>

class TGButton;

class TSelectProfileWindow : public TFadeWindow {
    TG_CLASS(TSelectProfileWindow, TFadeWindow)
    // Copies "SelectProfileWindow.win" and shows the game data's profiles. Raises when the
    // template is missing; a widget missing from it is a data error (the window works on without
    // it). The keyboard focus starts on "BtnOk"; Escape closes the window as "BtnOk" does.
    explicit TSelectProfileWindow(TGObject* AOwner = nullptr);

    static constexpr int MaxProfiles = 5;

    // A new profile was made here: the game is to start with the intro.
    bool ShowIntro = false;

    // The questions the window asks, modal windows of their own unless replaced: a new name
    // (false when none was given) and a yes/no confirmation.
    std::function<bool(std::string& Name)> AskName;
    std::function<bool(const std::string& Title, const std::string& Text)> Confirm;

    // The buttons follow the profile list and the current profile.
    void Refresh();
    // Sender is a "BtnPlayerNN" button: profile NN becomes current.
    void PlayerClick(TGWidget* Sender);
    // Asks a name; a given one becomes a new current profile and the window hides. An empty or
    // taken name makes nothing.
    void BtnNewClick();
    // Asks, then deletes the current profile and makes the first one current; without any
    // profile left a new one is asked for at once.
    void BtnDeleteClick();
    // The current profile's volumes and screen mode are applied and the window hides.
    void BtnOkClick();

private:
    TGButton* FOk = nullptr;
    TGButton* FNew = nullptr;
    TGButton* FDelete = nullptr;
    std::array<TGButton*, MaxProfiles> FPlayers{};
    std::array<TGWidget*, MaxProfiles> FSelectors{};
};

// Shows the profile window modally; answers whether a new profile was made (so the intro is to
// be shown). Needs the application and the game data.
bool ShowSelectProfileWindow();
