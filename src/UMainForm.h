#pragma once
// The main window: the engine's start-up, the filter for the window's messages, and the close
// handshake. A close request never closes the window: it raises AppIsClosing, and the screens'
// updates run the exit handling (HandleAppClosing), which hides every window; hiding the bottom
// window then ends the message loop.

#include "UGAppFramework.h"
#include "UGWindowHost.h"

#include <memory>
#include <string>
#include <vector>

class TGObject;

// Raised by a close request (close button, Alt+F4, SIGTERM, SIGINT) or the main menu's Quit.
extern bool AppIsClosing;
// Cleared once the exit handling has started, so that it runs once.
extern bool AppCanUnclose;

// The exit handler the screens call from their updates: when a close was asked for and has not
// been handled yet, saves through the game data, leaves full screen, hides every window and
// answers true; otherwise does nothing and answers false.
bool HandleAppClosing();

class TMainForm {
public:
    // Switches: the game's command-line switches, for the framework.
    TMainForm(IGWindowHost& Host, std::vector<std::string> Switches);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The whole engine start-up: the framework with the command line, the application object
    // and its devices and data, the switches, the first window. On failure: an error box with the
    // exception's message captioned with the form's caption, the window minimised and the
    // message loop told to end; GetStartupFailed answers true afterwards.
    void FormCreate();
    // Refuses every close and raises AppIsClosing instead.
    bool FormCloseQuery();
    // The message filter, before the engine sees an event: answers true when it swallowed it.
    // A key pressed with Alt held is swallowed unless it is F4 or Enter, so that Alt+Enter and
    // Alt+F4 still work and no other Alt combination reaches the game.
    bool WndProc(TGHostEvent& Event);
    // Before the application deactivates: leaves a full-screen game minimised.
    void MinimizeApp(TGObject* Sender);

    const std::string& GetCaption() const { return FCaption; }
    bool GetStartupFailed() const { return FStartupFailed; }

private:
    IGWindowHost& FHost;
    std::vector<std::string> FSwitches;
    std::string FCaption = "Hidden Object";
    std::unique_ptr<TGAppFramework> FFramework;
    int FHookId = 0;
    bool FStartupFailed = false;
};

// The main window while it exists.
extern TMainForm* MainForm;
