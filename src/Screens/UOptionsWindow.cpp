/*
 * Free functions read and set the screen mode and the two volumes on whatever audio and frame
 * devices the application has, with defaults when there are none. The options window copies its
 * template, records the device settings at opening, and makes every change on the devices at once.
 * Each Update polls the input: it syncs the check box, drags a held slider, steps held Dec/Inc
 * buttons, redraws the bars, and finishes a page turn that TurnTo began. OK and Cancel both end in
 * Close, which clears the drag and removes the pages' effects before hiding.
 */
#include "UOptionsWindow.h"

#include "UBriefPlayerInfo.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGButton.h"
#include "UGLangDictionary.h"
#include "UGProgressBar.h"
#include "UGSymbol.h"
#include "UGWidgetEffect.h"
#include "UPlayer.h"
#include "UPlayerStatistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Widened to long long so that a rounded drag result clamps before it narrows to TGVolume, e.g.
// 137 gives 100 and -12 gives 0.
TGVolume ClampVolume(long long Value) {
    return TGVolume(std::clamp<long long>(Value, 0, 100));
}

// The application's audio sink when it is no mixer of ours: the null device remembers its volumes.
TGNullAudioSink* NullAudio() {
    // Null when there is no application or when its sink is of another class, such as a real
    // device.
    return App ? dynamic_cast<TGNullAudioSink*>(App->GetAudioSink()) : nullptr;
}

IGAudioSink* AudioSink() {
    // AD comes first. Otherwise the sink the application has is used, which may be the null sink
    // that only stores the values.
    if (AD) return AD;
    return App ? App->GetAudioSink() : nullptr;
}

// The pages' effects go at once, running ones included, so that closing shows no page turn.
void RemoveEffects(TGWidget* Page) {
    for (TGWidgetEffectKind Kind : {weShow, weHide}) {
        TGWidgetEffect* Effect = Page->GetEffect(Kind);
        if (!Effect) continue;
        // The running transition plays a clone of the template: it stops before the template goes.
        if (Page->GetCurEffect()->GetGraphic() == Effect) Page->GetCurEffect()->SetGraphic(nullptr);
        Page->SetEffect(Kind, nullptr);
        TGObject::Free(Effect);
    }
}

constexpr const char* CPages[] = {"OptionsPageLeft", "OptionsPageRight", "CreditsPageLeft",
                                  "CreditsPageRight"};

} // namespace

bool GetDeviceFullScreen() {
    return App && App->GetFrameSink() && App->GetFrameSink()->IsFullScreen();
}

// SwitchDisplayModes toggles the mode, so it is called only when the mode differs; called with an
// equal value it would flip the screen the wrong way.
void SetDeviceFullScreen(bool Value) {
    if (!App || !App->GetFrameSink()) return;
    if (App->GetFrameSink()->IsFullScreen() != Value) App->GetFrameSink()->SwitchDisplayModes();
}

// Order of lookup: AD, then the null sink's stored value, then 100 when neither exists.
TGVolume GetDeviceSoundVolume() {
    if (AD) return AD->GetSoundVolume();
    if (TGNullAudioSink* Null = NullAudio()) return Null->GetSoundVolume();
    return 100;
}

TGVolume GetDeviceMusicVolume() {
    if (AD) return AD->GetMusicVolume();
    if (TGNullAudioSink* Null = NullAudio()) return Null->GetMusicVolume();
    return 100;
}

void SetDeviceSoundVolume(TGVolume Value) {
    if (IGAudioSink* Sink = AudioSink()) Sink->SetSoundVolume(ClampVolume(Value));
}

void SetDeviceMusicVolume(TGVolume Value) {
    if (IGAudioSink* Sink = AudioSink()) Sink->SetMusicVolume(ClampVolume(Value));
}

// The screen mode, both volumes and the language are applied in turn, each through the device
// setters above, so each one clamps and checks for a device.
void ApplyOptions() {
    if (!CurrentPlayer) return;
    const TBriefPlayerInfo& Brief = *CurrentPlayer->GetBriefInfo();
    SetDeviceFullScreen(Brief.FullScreenMode);
    SetDeviceSoundVolume(Brief.SoundVolume);
    SetDeviceMusicVolume(Brief.MusicVolume);
    ApplyProfileLanguage(Brief);
}

// --- TOptionsWindow ---------------------------------------------------------------------------

TOptionsWindow::TOptionsWindow(TGObject* AOwner) : TFadeWindow(AOwner) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("OptionsWindow.win"));
    if (!Template) throw Error("\"OptionsWindow.win\" is not a window");
    LoadFromTemplate(Template);
    try {
        BindWidgets();
    } catch (...) {
        // The copied widgets go while the window is still whole: freed with a window already
        // taken apart, they would reach into it.
        Clear();
        throw;
    }
}

void TOptionsWindow::BindWidgets() {
    // FPages keeps CPages' order, which Page() relies on to map a name to its widget.
    for (std::size_t I = 0; I < std::size(CPages); ++I)
        FPages[I] = RequireWidget<TGWidget>(CPages[I]);

    RequireWidget<TGButton>("OptionsPageLeft\\BtnOk")->OnClick = [this](TGWidget*) { BtnOkClick(); };
    TGButton* Cancel = RequireWidget<TGButton>("OptionsPageLeft\\BtnCancel");
    Cancel->OnClick = [this](TGWidget*) { BtnCancelClick(); };
    // Escape cancels, also on the credits pages, where the button is out of sight.
    OnEscape = [this, Cancel] {
        // When PressWidget reports false, the cancel runs directly instead of through the button.
        if (!PressWidget(Cancel)) BtnCancelClick();
    };
    RequireWidget<TGButton>("CreditsPageLeft\\BtnDone")->OnClick = [this](TGWidget*) { ShowOptions(); };
    RequireWidget<TGButton>("OptionsPageRight\\BtnCredits")->OnClick = [this](TGWidget*) { ShowCredits(); };

    // Captured before any handler is bound that can change the devices; Cancel restores exactly
    // these values.
    FInitialIsFullScreen = GetDeviceFullScreen();
    FInitialSoundVolume = GetDeviceSoundVolume();
    FInitialMusicVolume = GetDeviceMusicVolume();
    FInitialLanguage = LangDictionary().GetCurrentLanguage();
    // Its caption names the language in force in that language, so it needs no code to change.
    RequireWidget<TGButton>("OptionsPageRight\\BtnLanguage")->OnClick = [this](TGWidget*) {
        BtnLanguageClick();
    };

    FFullScreen = RequireWidget<TGCheckBox>("OptionsPageRight\\CBFullScreen");
    FFullScreen->SetChecked(FInitialIsFullScreen);
    // The click has toggled the box already: the device follows it, and the update puts the box
    // back when the device could not change its mode.
    FFullScreen->OnClick = [this](TGWidget*) { SetDeviceFullScreen(FFullScreen->GetChecked()); };

    FSound = BindVolume("OptionsPageRight\\Sound", 1);
    FMusic = BindVolume("OptionsPageRight\\Music", 2);
    // The fills get their positions first, because RefreshBarPosition places each slider from its
    // bar's position.
    FSound.Fill->SetPosition(float(FInitialSoundVolume));
    FMusic.Fill->SetPosition(float(FInitialMusicVolume));
    RefreshBarPosition(FSound.Fill, FSound.Slider);
    RefreshBarPosition(FMusic.Fill, FMusic.Slider);
}

TOptionsWindow::TVolumeControls TOptionsWindow::BindVolume(const char* Group, int Which) {
    const std::string Path = std::string(Group) + "\\";
    TVolumeControls Controls;
    Controls.Fill = RequireWidget<TGProgressBar>(Path + "Fill");
    Controls.Slider = RequireWidget<TGButton>(Path + "BtnSlider");
    Controls.Dec = RequireWidget<TGButton>(Path + "BtnDec");
    Controls.Inc = RequireWidget<TGButton>(Path + "BtnInc");
    // Which is captured by value and matches FState's codes: 1 for sound, 2 for music.
    Controls.Slider->OnMouseDown = [this, Which](TGMouseButton Button) { SliderMouseDown(Which, Button); };
    return Controls;
}

float TOptionsWindow::SliderLeft(float BarLeft, float BarWidth, float SliderWidth, float Position) {
    // Example: BarLeft 100, BarWidth 200, SliderWidth 20 gives a track of 194. Position 50 gives
    // 97 + 100 - 5 = 192. Position 0 gives 95, and Position 100 gives 289, whose right edge of 309
    // is 9 past the bar's end at 300.
    return (BarWidth + 14 - SliderWidth) * Position * 0.01f + BarLeft - 5;
}

TGVolume TOptionsWindow::DraggedVolume(TGVolume Volume, float Shift, float BarWidth, float SliderWidth) {
    // Same span as in SliderLeft, so a Shift of one whole track moves the volume by 100. With
    // Track 194, a Shift of 10 adds 10 * 100 / 194 = 5.15, which rounds to 5.
    const float Track = BarWidth + 14 - SliderWidth;
    // A zero, negative or NaN track fails this test and leaves the volume where it was.
    if (!(Track > 0)) return ClampVolume(Volume);
    return ClampVolume(std::llround(double(Volume) + double(Shift) * 100.0 / double(Track)));
}

void TOptionsWindow::RefreshBarPosition(TGProgressBar* Bar, TGButton* Slider) {
    Slider->SetLeft(SliderLeft(Bar->GetLeft(), Bar->GetWidth(), Slider->GetWidth(), Bar->GetPosition()));
}

void TOptionsWindow::SliderMouseDown(int Which, TGMouseButton Button) {
    // Only the left button starts a drag; other buttons leave FState unchanged.
    if (Button != mbLeft || !App) return;
    const TGButton* Slider = Which == 1 ? FSound.Slider : FMusic.Slider;
    // The grip is kept in screen units: the slider's parents may be placed anywhere.
    const TGRectFloat Rect = Slider->GetScreenRect();
    const TGPoint Mouse = App->GetMousePos();
    // The grip is the mouse's offset from the slider's top left corner, rounded the same way
    // Update rounds the slider's left edge.
    FCursorPos = {Mouse.X - std::int32_t(std::lround(Rect.Left)),
                  Mouse.Y - std::int32_t(std::lround(Rect.Top))};
    FState = Which;
}

void TOptionsWindow::Update(float Interval) {
    TFadeWindow::Update(Interval);
    FFullScreen->SetChecked(GetDeviceFullScreen());

    if (FState != 0) {
        // The release is detected by polling the application's button state each update; once the
        // left button is up, the drag ends.
        if (App && (App->GetButtons() & MouseButtonBit(mbLeft))) {
            const TVolumeControls& Controls = FState == 1 ? FSound : FMusic;
            // How far the mouse has moved from where the grip would hold it. Example: gripped 4
            // units in, slider left at 192, mouse at 206 gives a Shift of 10.
            const float Shift = float(App->GetMousePos().X) -
                                float(std::lround(Controls.Slider->GetScreenRect().Left)) -
                                float(FCursorPos.X);
            // The slider is placed from the new volume further down, so Shift shrinks back toward
            // 0 on the next update. A Shift under half a volume step (0.97 units on a 194 track)
            // rounds to no change at all.
            if (FState == 1)
                SetDeviceSoundVolume(DraggedVolume(GetDeviceSoundVolume(), Shift, Controls.Fill->GetWidth(),
                                                   Controls.Slider->GetWidth()));
            else
                SetDeviceMusicVolume(DraggedVolume(GetDeviceMusicVolume(), Shift, Controls.Fill->GetWidth(),
                                                   Controls.Slider->GetWidth()));
        } else {
            FState = 0;
        }
    }

    // Dec and Inc held together cancel out to 0. Each update steps by at most 1, so a held button
    // changes the volume by 1 per frame.
    auto Step = [](const TVolumeControls& Controls) {
        int Delta = 0;
        if (Controls.Dec->GetButtonState() == bsDown) --Delta;
        if (Controls.Inc->GetButtonState() == bsDown) ++Delta;
        return Delta;
    };
    if (const int Delta = Step(FSound)) SetDeviceSoundVolume(GetDeviceSoundVolume() + Delta);
    if (const int Delta = Step(FMusic)) SetDeviceMusicVolume(GetDeviceMusicVolume() + Delta);

    // The bars always follow the devices, so a change made outside the window shows here too.
    FSound.Fill->SetPosition(float(GetDeviceSoundVolume()));
    FMusic.Fill->SetPosition(float(GetDeviceMusicVolume()));
    RefreshBarPosition(FSound.Fill, FSound.Slider);
    RefreshBarPosition(FMusic.Fill, FMusic.Slider);

    // A page the document lacks is never advanced: it does not hold the turn.
    if (!FMovingTo.empty() && std::all_of(FPages.begin(), FPages.end(), [this](const TGWidget* Page) {
            return IsStandIn(Page) || Page->GetState() == wsDefault;
        })) {
        // FMovingTo is only ever "Options" or "Credits", so the other pair's name follows from it.
        const std::string Other = FMovingTo == "Options" ? "Credits" : "Options";
        // The old pair vanishes with no effect, while the new pair plays its show effects.
        Page(Other + "PageLeft")->SetVisible(false);
        Page(Other + "PageRight")->SetVisible(false);
        Page(FMovingTo + "PageLeft")->Show();
        Page(FMovingTo + "PageRight")->Show();
        FMovingTo.clear();
    }
}

// Linear search over the four names; any other name raises an Error.
TGWidget* TOptionsWindow::Page(const std::string& Name) const {
    for (std::size_t I = 0; I < std::size(CPages); ++I)
        if (Name == CPages[I]) return FPages[I];
    throw Error(Format("No page \"%s\"", Name.c_str()));
}

void TOptionsWindow::TurnTo(const char* Pair, const char* HiddenPage, const char* Below) {
    // A turn already under way finishes first.
    if (!FMovingTo.empty()) return;
    TGWidget* Hidden = Page(HiddenPage);
    TGWidget* Other = Page(Below);
    // The turning page lies on top of its neighbour while it turns.
    const int HiddenIndex = IndexOf(Hidden);
    const int OtherIndex = IndexOf(Other);
    // Reordered only when the hidden page comes before its neighbour. A page already above it, or
    // one not found (-1), keeps its place.
    if (HiddenIndex >= 0 && HiddenIndex < OtherIndex) Move(HiddenIndex, OtherIndex);
    Hidden->Hide();
    FMovingTo = Pair;
}

void TOptionsWindow::ShowCredits() {
    // A turn starts only from the pair that is showing, so repeated clicks cannot start a second
    // turn.
    if (!Page("OptionsPageRight")->GetVisible()) return;
    TurnTo("Credits", "OptionsPageRight", "OptionsPageLeft");
}

void TOptionsWindow::ShowOptions() {
    if (!Page("CreditsPageLeft")->GetVisible()) return;
    TurnTo("Options", "CreditsPageLeft", "CreditsPageRight");
}

void TOptionsWindow::BtnLanguageClick() {
    TGLangDictionary& Dictionary = LangDictionary();
    const std::vector<std::string> Languages = Dictionary.GetLanguages();
    if (Languages.empty()) return;
    const auto Current = std::find(Languages.begin(), Languages.end(), Dictionary.GetCurrentLanguage());
    // A language that is not loaded steps to the first one.
    const auto Next =
        Current == Languages.end() || Current + 1 == Languages.end() ? Languages.begin() : Current + 1;
    // Example: with {A, B, C}, C steps to A, and a current language missing from the list also
    // gives A.
    Dictionary.SetCurrentLanguage(*Next);
}

void TOptionsWindow::BtnOkClick() {
    if (CurrentPlayer) {
        // The devices are read, not the widgets, since every change was already applied to them.
        const bool FullScreen = GetDeviceFullScreen();
        const TGVolume Sound = GetDeviceSoundVolume();
        const TGVolume Music = GetDeviceMusicVolume();
        CurrentPlayer->GetStatistics()->RegisterOptionsChange(
            FInitialIsFullScreen, FullScreen, FInitialSoundVolume, Sound, FInitialMusicVolume, Music);
        TBriefPlayerInfo* Brief = CurrentPlayer->GetBriefInfo();
        Brief->SoundVolume = Sound;
        Brief->MusicVolume = Music;
        Brief->FullScreenMode = FullScreen;
        const std::string Language = LangDictionary().GetCurrentLanguage();
        // An empty string records that the profile follows the start language.
        Brief->Language = Language == StartLanguage() ? std::string() : Language;
        CurrentPlayer->SaveBriefInfo();
    }
    // The window closes even without a current profile, in which case nothing is stored.
    Close();
}

void TOptionsWindow::BtnCancelClick() {
    SetDeviceFullScreen(FInitialIsFullScreen);
    SetDeviceSoundVolume(FInitialSoundVolume);
    SetDeviceMusicVolume(FInitialMusicVolume);
    LangDictionary().SetCurrentLanguage(FInitialLanguage);
    Close();
}

void TOptionsWindow::Close() {
    // Clearing the drag stops a still-held mouse button from changing the volume while the window
    // hides.
    FState = 0;
    for (TGWidget* Page : FPages)
        RemoveEffects(Page);
    Hide();
}
