/*
 * Draws the playback console model in its own small SDL window, with a private OpenGL context and
 * Dear ImGui context, so the game's context and ImGui state stay as they are. An SDL event watch
 * hands every event to Take, which keeps only the console window's events, feeds them to ImGui,
 * and tracks the mouse and key presses itself. When the form is visible, Update draws one frame in
 * which the controls only queue their handlers. After the frame it runs the queued handlers and
 * then delivers the queued keys to OnKeyDown. The constructor, the destructor and Update each save
 * the current GL and ImGui contexts and restore them after their work.
 */
#include "UGPlaybackConsoleView.h"

#include "UGError.h"
#include "UGKeyMap.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstring>

namespace {

// The game's OpenGL context stays current for the game: the console borrows the
// current slot for one frame only.
class TGCurrentContextKeeper {
public:
    // Captures whatever window and context are current at construction, and the destructor
    // restores them even when an exception leaves the scope.
    TGCurrentContextKeeper() : FWindow(SDL_GL_GetCurrentWindow()), FContext(SDL_GL_GetCurrentContext()) {}
    ~TGCurrentContextKeeper() {
        // When nothing was current at construction, nothing is restored, and the console's context
        // stays current.
        if (FWindow && FContext) SDL_GL_MakeCurrent(FWindow, FContext);
    }
    TGCurrentContextKeeper(const TGCurrentContextKeeper&) = delete;
    TGCurrentContextKeeper& operator=(const TGCurrentContextKeeper&) = delete;

private:
    SDL_Window* FWindow;
    SDL_GLContext FContext;
};

// The window an event belongs to; 0 for events of no window.
std::uint32_t WindowOf(const SDL_Event& Event) {
    // Event types not listed here count as belonging to no window, and Take drops them.
    switch (Event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return Event.key.windowID;
    case SDL_TEXTINPUT:
        return Event.text.windowID;
    case SDL_MOUSEMOTION:
        return Event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return Event.button.windowID;
    case SDL_MOUSEWHEEL:
        return Event.wheel.windowID;
    case SDL_WINDOWEVENT:
        return Event.window.windowID;
    default:
        return 0;
    }
}

} // namespace

TGPlaybackConsoleView::TGPlaybackConsoleView(TGPlaybackConsoleForm& Form) : FForm(Form) {
    // Declared first, so every exit, including the throws below, gives the game its context back.
    const TGCurrentContextKeeper Keeper;
    FWindow = SDL_CreateWindow(TGPlaybackConsoleForm::Caption, 20, 20, TGPlaybackConsoleForm::ClientWidth,
                               TGPlaybackConsoleForm::ClientHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP |
                                   SDL_WINDOW_UTILITY);
    if (!FWindow) throw Error(Format("Cannot create the playback console: %s", SDL_GetError()));
    FContext = SDL_GL_CreateContext(FWindow);
    if (!FContext) {
        // The error text is copied before the window is destroyed, because later SDL calls can
        // replace the SDL_GetError string.
        const std::string Reason = SDL_GetError();
        SDL_DestroyWindow(FWindow);
        throw Error(Format("Cannot create the playback console: %s", Reason.c_str()));
    }
    FWindowID = SDL_GetWindowID(FWindow);
    SDL_GL_MakeCurrent(FWindow, FContext);
    SDL_GL_SetSwapInterval(0); // the replay's pacing must not wait for the console's retrace
    // The previous ImGui context is put back below, so creating this one leaves the game's current
    // ImGui context in place.
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    FImGui = ImGui::CreateContext();
    ImGui::SetCurrentContext(FImGui);
    ImGuiIO& IO = ImGui::GetIO();
    IO.IniFilename = nullptr; // nothing of the console is kept between runs
    // The game decides about the system cursor.
    IO.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsClassic();
    // Every control fits the small window.
    ImGuiStyle& Style = ImGui::GetStyle();
    Style.WindowPadding = ImVec2(6, 4);
    Style.FramePadding = ImVec2(4, 1);
    Style.ItemSpacing = ImVec2(4, 3);
    // The backends are initialized while the new context is current, so their state belongs to
    // this context.
    ImGui_ImplSDL2_InitForOpenGL(FWindow, FContext);
    ImGui_ImplOpenGL3_Init("#version 130");
    ImGui::SetCurrentContext(Previous);
    // Registered last, after everything that Take uses has been set up.
    SDL_AddEventWatch(EventWatch, this);
}

TGPlaybackConsoleView::~TGPlaybackConsoleView() {
    // The watch is removed first, so no event reaches Take while the contexts are torn down.
    SDL_DelEventWatch(EventWatch, this);
    const TGCurrentContextKeeper Keeper;
    SDL_GL_MakeCurrent(FWindow, FContext);
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(FImGui);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(FImGui);
    // If FImGui was the current context before, that pointer no longer points to a live context,
    // so null is set instead.
    ImGui::SetCurrentContext(Previous == FImGui ? nullptr : Previous);
    SDL_GL_DeleteContext(FContext);
    SDL_DestroyWindow(FWindow);
}

int TGPlaybackConsoleView::EventWatch(void* UserData, SDL_Event* Event) {
    // An event watch's return value is ignored by SDL, so 0 is returned for every event.
    static_cast<TGPlaybackConsoleView*>(UserData)->Take(*Event);
    return 0;
}

void TGPlaybackConsoleView::Take(const SDL_Event& Event) {
    // Events of other windows, and events of no window, are left to the game.
    if (WindowOf(Event) != FWindowID) return;
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(FImGui);
    ImGui_ImplSDL2_ProcessEvent(&Event);
    ImGui::SetCurrentContext(Previous);
    switch (Event.type) {
    case SDL_MOUSEMOTION:
        // The positions are kept here because Update puts them into ImGui in place of the
        // backend's own mouse reading.
        FMousePos = ImVec2(float(Event.motion.x), float(Event.motion.y));
        FMouseInside = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        FMousePos = ImVec2(float(Event.button.x), float(Event.button.y));
        FMouseInside = true;
        // Only a release starts the pending state, and a press clears it.
        FReleasePending = Event.type == SDL_MOUSEBUTTONUP;
        break;
    case SDL_WINDOWEVENT:
        // Without a window manager the pointer leaves with the release of a click: the click
        // must still land where it was released.
        if (Event.window.event == SDL_WINDOWEVENT_LEAVE) {
            // A leave that comes right after a release is deferred until a frame has seen the
            // release, and Update then applies it.
            if (FReleasePending)
                FLeavePending = true;
            else
                FMouseInside = false;
        }
        break;
    default:
        break;
    }
    if (Event.type == SDL_KEYDOWN) {
        const std::uint8_t Key = SDLKeyToVK(Event.key.keysym.scancode, Event.key.keysym.sym);
        // Keys with no mapping (0) are not queued, and the Alt state is recorded with each key.
        if (Key) FKeys.emplace_back(Key, (Event.key.keysym.mod & KMOD_ALT) != 0);
    }
}

void TGPlaybackConsoleView::Update() {
    // A handler that runs while the console's frame is drawn comes back here through the player.
    if (FInFrame) return;
    if (!FForm.GetVisible()) {
        if (FShown) SDL_HideWindow(FWindow);
        FShown = false;
        // Keys typed while the console is hidden are discarded, so they do not fire once it shows.
        FKeys.clear();
        return;
    }
    if (!FShown) SDL_ShowWindow(FWindow);
    FShown = true;
    {
        const TGCurrentContextKeeper Keeper;
        SDL_GL_MakeCurrent(FWindow, FContext);
        ImGuiContext* Previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(FImGui);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // This backend reads the mouse only for the window with the keyboard focus, which stays
        // with the game's window: the console takes the mouse from its own events instead.
        if (FMouseInside) ImGui::GetIO().MousePos = FMousePos;
        ImGui::NewFrame();
        FInFrame = true;
        DrawControls();
        ImGui::Render();
        FInFrame = false;
        int Width = 0, Height = 0;
        SDL_GL_GetDrawableSize(FWindow, &Width, &Height);
        glViewport(0, 0, Width, Height);
        glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Once a frame has consumed the release, a deferred leave takes effect.
        FReleasePending = false;
        if (FLeavePending) FMouseInside = false;
        FLeavePending = false;
        SDL_GL_SwapWindow(FWindow);
        ImGui::SetCurrentContext(Previous);
    }
    // The handlers change the player, which updates the console again: they run after the
    // frame, never inside it.
    const auto Actions = std::move(FActions);
    FActions.clear();
    for (const auto& Action : Actions)
        Action();
    const auto Keys = std::move(FKeys);
    FKeys.clear();
    if (OnKeyDown)
        for (const auto& [Key, Alt] : Keys)
            OnKeyDown(Key, Alt);
}

void TGPlaybackConsoleView::DrawControls() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(
        ImVec2(float(TGPlaybackConsoleForm::ClientWidth), float(TGPlaybackConsoleForm::ClientHeight)));
    ImGui::Begin("##PlaybackConsole", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    TGPlaybackConsoleForm& F = FForm;
    // Handlers are deferred to Update, after Render, because they change the player, which can
    // call back into the console.
    const auto Later = [this](std::function<void()> Action) { FActions.push_back(std::move(Action)); };
    const auto Field = [](const char* Label, const std::string& Text) {
        ImGui::TextUnformatted(Label);
        ImGui::SameLine(96);
        ImGui::TextUnformatted(Text.c_str());
    };
    Field("File Name:", F.edFileName);
    Field("Time elapsed:", F.edElapsedTime);
    Field("Time left:", F.edLeftTime);
    Field("Total time:", F.edTotalTime);
    ImGui::ProgressBar(float(F.pbProgress) / 100.0f, ImVec2(-1, 10), "");
    if (ImGui::Checkbox("Mute sounds", &F.cbMuteSounds)) Later([&F] { F.cbMuteSoundsClick(); });
    if (ImGui::Checkbox("Step by step", &F.cbStepByStep)) Later([&F] { F.cbStepByStepClick(); });
    // IsItemFocused refers to the last item drawn, so each focus check must directly follow its
    // control.
    if (ImGui::IsItemFocused()) F.SetFocus(cfStepByStep);
    if (ImGui::Checkbox("Hide this dialog when playing", &F.cbHideDialog))
        Later([&F] { F.cbHideDialogClick(); });
    ImGui::TextUnformatted("Play until:");
    ImGui::SameLine(96);
    ImGui::SetNextItemWidth(-1);
    if (ImGui::Combo("##PlayUntil", &F.cbPlayUntil, PlayUntilItems.data(), int(PlayUntilItems.size())))
        Later([&F] { F.cbPlayUntilChange(); });
    ImGui::TextUnformatted("Time marker:");
    ImGui::SameLine(96);
    ImGui::SetNextItemWidth(-1);
    // The marker is copied into a fixed buffer each frame, so up to 31 characters fit, and the
    // field writes back only when it was edited.
    char Marker[32] = {};
    std::strncpy(Marker, F.edTimeMarker.c_str(), sizeof(Marker) - 1);
    if (ImGui::InputText("##TimeMarker", Marker, sizeof(Marker))) F.edTimeMarker = Marker;
    ImGui::TextUnformatted(F.lbSpeed.c_str());
    ImGui::SetNextItemWidth(-1);
    // The empty format hides the slider's number, because lbSpeed above shows the speed's name.
    if (ImGui::SliderInt("##Speed", &F.tbSpeed, MinSpeedPosition, MaxSpeedPosition, ""))
        Later([&F] { F.tbSpeedChange(); });
    Field("FPS:", F.edFPS);
    bool Focused = false;
    if (ImGui::Button(F.btPlay.c_str(), ImVec2(-1, 0))) Later([&F] { F.btPlayClick(); });
    if (ImGui::IsItemFocused()) {
        F.SetFocus(cfPlay);
        Focused = true;
    }
    if (ImGui::Button(F.btContinueGame.c_str(), ImVec2(-1, 0))) Later([&F] { F.btContinueGameClick(); });
    if (ImGui::IsItemFocused()) {
        F.SetFocus(cfContinueGame);
        Focused = true;
    }
    // With no focused button, the focus falls back to none unless it is on the step check box,
    // which keeps it until a button takes the focus.
    if (!Focused && F.GetFocus() != cfStepByStep) F.SetFocus(cfNone);
    ImGui::End();
}
