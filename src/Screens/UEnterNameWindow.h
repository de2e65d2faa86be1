#pragma once
// Asks for a new profile's name ("EnterNameWindow.win"): an edit box "Book\EBName" in a book, OK
// and Cancel, and the note "Book\ProfileExists" shown while the name typed is already taken.

#include "UFadeWindow.h"

#include <string>
#include <string_view>

class TGButton;
class TGEditBox;
class TGWidget;

class TEnterNameWindow : public TFadeWindow {
    TG_CLASS(TEnterNameWindow, TFadeWindow)
    // Copies "EnterNameWindow.win" with an empty name. Cancel is offered only while some profile
    // exists: a player who has none must name one. ASelectProfileWindow (may be null) is made
    // invisible at once when OK takes the name, so that it does not show through while this
    // window goes. Raises when the template is missing; a widget missing from it is a data error
    // (the window works on without it). Escape presses Cancel while it is visible and enabled.
    explicit TEnterNameWindow(TGObject* AOwner = nullptr, TGWidget* ASelectProfileWindow = nullptr);

    // The longest name, in characters.
    static constexpr int MaxNameLength = 12;
    // The characters a name may not hold: the 32 punctuation marks and the space, and control
    // characters (a carriage return would break the name over two lines).
    static bool IsRefusedCharacter(char16_t Ch);
    // Whether a profile of that name exists, letter case ignored.
    static bool NameExists(std::string_view Name);

    // The edit box's key hook: refuses a character beyond the 12th or a refused one; an accepted
    // one is heard.
    void EBNameKeyPress(char16_t& Key, bool& Accept);
    // Nothing while the name is empty or taken; otherwise the name is taken and the window hides.
    void BtnOkClick();
    void BtnCancelClick();

    // OK is enabled exactly while the name is new and not empty, and the note shows exactly while
    // it is taken; the edit box gets the focus once the window stands.
    void Update(float Interval) override;
    // Enter presses OK while it is enabled, unless the keyboard focus is on a button, which Enter
    // then presses; the other keys as in every window.
    void KeyDown(std::uint8_t Key) override;
    // The window asking stays visible beneath it.
    bool CoversEntireScreen() const override { return false; }

    std::string GetPlayerName() const;
    // OK took the name.
    bool GetResult() const { return FResult; }

private:
    void RefreshOk();

    bool FInitialized = false;
    bool FResult = false;
    TGWidget* FSelectProfileWindow = nullptr;
    TGEditBox* FName = nullptr;
    TGButton* FOk = nullptr;
    TGButton* FCancel = nullptr;
    TGWidget* FProfileExists = nullptr;
};

// Shows the name window modally over SelectProfileWindow (may be null); answers whether OK was
// pressed and then the name typed in Name. Needs the application and the game data.
bool ShowEnterNameDialog(TGWidget* SelectProfileWindow, std::string& Name);
