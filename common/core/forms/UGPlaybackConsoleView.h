#pragma once
// The playback console's window: a small always-on-top SDL window beside the
// game's that shows the console's model with Dear ImGui and works its handlers.
// It has its own OpenGL context and puts the game's back after every frame, and
// it takes its window's events straight from SDL, since the game's window host
// drops events of other windows. Only where there is a display.

#include "UGPlaybackConsoleForm.h"

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <vector>

struct SDL_Window;
union SDL_Event;
struct ImGuiContext;

class TGPlaybackConsoleView {
public:
    // Creates the window hidden at (20, 20), 232 x 284. Raises the generic error
    // naming SDL's reason when the window or its OpenGL context cannot be made.
    explicit TGPlaybackConsoleView(TGPlaybackConsoleForm& Form);
    ~TGPlaybackConsoleView();
    TGPlaybackConsoleView(const TGPlaybackConsoleView&) = delete;
    TGPlaybackConsoleView& operator=(const TGPlaybackConsoleView&) = delete;

    // Shows or hides the window as the model says and, when shown, draws one
    // frame, running the handlers of the controls the user worked since the last
    // one. Then hands the keys pressed in the console to OnKeyDown (virtual-key
    // code, Alt held), as the game window's keys are.
    void Update();

    std::function<void(std::uint8_t Key, bool AltHeld)> OnKeyDown;

private:
    static int EventWatch(void* UserData, SDL_Event* Event);
    void Take(const SDL_Event& Event);
    void DrawControls();

    TGPlaybackConsoleForm& FForm;
    SDL_Window* FWindow = nullptr;
    void* FContext = nullptr;
    std::uint32_t FWindowID = 0;
    ImGuiContext* FImGui = nullptr;
    bool FShown = false;
    bool FInFrame = false;
    // What the controls worked during the frame asked for, run after it.
    std::vector<std::function<void()>> FActions;
    // The mouse as this window's events saw it, in window pixels.
    ImVec2 FMousePos;
    bool FMouseInside = false;
    bool FReleasePending = false;
    bool FLeavePending = false;
    std::vector<std::pair<std::uint8_t, bool>> FKeys;
};
