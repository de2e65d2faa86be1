#pragma once
// The yes/no question of the game ("Confirmation.win"): a title and a text over the window that
// asked, which stays visible beneath it.

#include "UFadeWindow.h"

#include <string>

// The question shown by the next confirmation window, and its last answer.
extern std::string ConfirmText;
extern std::string ConfirmTitle;
extern bool IsYes;

class TConfirmationWindow : public TFadeWindow {
    TG_CLASS(TConfirmationWindow, TFadeWindow)
    // Copies "Confirmation.win" and shows ConfirmTitle in "Win\Title" and ConfirmText in
    // "Win\Text" (both translated); "Win\BtnYes" and "Win\BtnNo" answer and hide the window.
    // Escape answers no (pressing "Win\BtnNo"), and the keyboard focus starts on "no". Raises
    // when the template is missing; a widget missing from it is a data error (the window works on
    // without it).
    explicit TConfirmationWindow(TGObject* AOwner = nullptr);

    // IsYes becomes the answer and the window hides.
    void Answer(bool Yes);
    // The window asking stays visible beneath it.
    bool CoversEntireScreen() const override { return false; }
};

// Asks Title / Text modally and answers whether "yes" was chosen (false when the window was
// closed otherwise). Needs the application.
bool CreateShowAndFreeConfirmationWindow(const std::string& Title, const std::string& Text);
