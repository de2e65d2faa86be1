/*
 * Drives the hint raven and the cat that steals the lamp. Each raven has three state queues: the
 * main one for its actions, an additional one for the Y turn and the pauses and sounds beside
 * them, and one for the cat. The public actions (HintPoint, AddHint, StealLamp, Appear) clear the
 * main queue and build a run of small states, most of which act in Initialize and finish at once.
 * Update ticks the queues each frame and keeps the idle animation and the interface in step with
 * the status. The perched raven is drawn from the perch widget's after-draw hook in widget space;
 * the flying raven, the cat and the sparks are drawn in Draw in screen space.
 */
#include "URaven.h"

#include "UGAnimation.h"
#include "UGApp.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGFormat.h"
#include "UGLabel.h"
#include "UGLangDictionary.h"
#include "UGLivePicture.h"
#include "UGProgressBar.h"
#include "UGRandom.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameScreen.h"
#include "UGameScreenStates.h"
#include "ULocation.h"
#include "UPlayer.h"
#include "UScriptProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const char* const CfgDocument = "cfg\\Misc.cfg";

// "stand_loop" is the idle animation 6 times in 7; otherwise one of the other two, evenly.
constexpr int CIdleChoices = 7;
// The time that puts the eye blink at its end (it then shows nothing until restarted).
constexpr int CEyeBlinkEnd = 555555;
// The previous point of the heading moves on only after a move of more than this (pixels).
constexpr float CHeadingStep = 2;
// The flying picture's tilt follows the heading up to this (degrees).
constexpr float CMaxTilt = 30;
// Where the perch is when the window has no raven widget: above the lamp of the interface.
constexpr TGFlatVector CDefaultPerch{614, 494};
// The cat's leap: from below the screen's right edge to the perch, arcing this high (pixels).
constexpr TGFlatVector CCatOffScreen{860, 640};
constexpr float CCatLeapHeight = 70;
// The cat sits this far to the right of the lamp's middle, its paws this far above the lamp's
// foot, and lunges this far.
constexpr float CCatBeside = 6;
constexpr float CCatSeatRaise = 4;
constexpr float CCatLunge = 14;

// The model animations and their 2D stand-ins: the picture and the model animation's length in ms
// (0: it loops until something else plays). The pictures are looked up only when drawn, so that a
// screen without the raven's perch needs none of them.
struct TAnimationStandIn {
    const char* Name;
    const char* URL;
    int Length;
};
// AnimationOf takes the first entry whose name matches; a name missing here falls back to the
// stand picture with length 0.
constexpr TAnimationStandIn CRavenAnimations[] = {
    {"stand_loop", TRaven::CStandURL, 2400},
    {"wings_cleaner", TRaven::CRuffleURL, 1500},
    {"sound_creator", TRaven::CRuffleURL, 1500},
    {"fly_on_place", TRaven::CFlapURL, 1200},
    {"up", TRaven::CFlapURL, 500},
    {"down", TRaven::CFlapURL, 500},
    {"fly_loop", TRaven::CFlapURL, 0},
    {"AcceptGhost", TRaven::CFlapURL, 1000},
    {"lamp_given_back", TRaven::CFlapURL, 1000},
    {"stealing_lamp", TRaven::CFlapURL, 1200},
};
// The cat's: how long each lasts (ms); "stand_loop" is its waiting loop.
constexpr std::pair<const char*, int> CCatAnimations[] = {
    {"jump_in", 500}, {"attack", 700}, {"stand_loop", 1000}, {"jump_away", 500}};

float Distance(TGFlatVector A, TGFlatVector B) {
    return std::hypot(B.X - A.X, B.Y - A.Y);
}

// The Y angle of the turn into flight, in degrees, kept as radians in RavenRotation.
constexpr float Radians(float Degrees) {
    return Degrees * std::numbers::pi_v<float> / 180;
}

} // namespace

// Interpolates linearly between the two keys around Time, holding the first value before the first
// key and the last value after the last one. The loop takes keys in rising time: with keys (0, 0)
// and (1000, 90), Time 250 gives 22.5. Two keys at the same time give the later value rather than
// divide by zero.
float TRavenEnvelope::Value(int Time) const {
    if (FKeys.empty()) return 0;
    if (Time <= FKeys.front().first) return FKeys.front().second;
    for (std::size_t I = 1; I < FKeys.size(); ++I)
        if (Time <= FKeys[I].first) {
            const auto& [T0, V0] = FKeys[I - 1];
            const auto& [T1, V1] = FKeys[I];
            if (T1 == T0) return V1;
            return V0 + (V1 - V0) * float(Time - T0) / float(T1 - T0);
        }
    return FKeys.back().second;
}

// --- States ----------------------------------------------------------------------------------------------

void TBaseRavenPauseState::Update(int Elapsed) {
    // Counts up to the total; a total of 0 or less finishes on the first update.
    FElapsedTime += Elapsed;
    if (FElapsedTime >= FTotalTime) SetStatus(ssFinished);
}

TRavenPauseState::TRavenPauseState(TRaven* ARaven, int ATotalTime)
    : TBaseRavenPauseState(ARaven->GetStateQueue(), ARaven, ATotalTime) {}

TRavenAwayWithoutLampState::TRavenAwayWithoutLampState(TRaven* ARaven, int ATotalTime)
    : TBaseRavenPauseState(ARaven->GetStateQueue(), ARaven, ATotalTime) {}

void TRavenAwayWithoutLampState::Update(int Elapsed) {
    TBaseRavenPauseState::Update(Elapsed);
    // The bar is looked up and its range set on every frame, so it shows the share of the wait
    // that has passed; a zero total shows it full.
    if (auto* Bar =
            dynamic_cast<TGProgressBar*>(FRaven->GetScreen().FindWidget(TRaven::CProgressBarWidget))) {
        Bar->SetMin(0);
        Bar->SetMax(1);
        Bar->SetPosition(FTotalTime > 0 ? std::min(1.0f, float(FElapsedTime) / float(FTotalTime)) : 1.0f);
    }
}

void TRavenAwayWithoutLampState::Finalize() {
    // When this state is finalized, the lamp forgets its object.
    FRaven->GetScreen().GetLamp().ForgetObject();
}

void TBaseRavenPlayAnimationState::Initialize() {
    TBaseRavenState::Initialize();
    // FPlayState counts milliseconds, and the state ends once it reaches the length Play returns.
    // A length of 0 (a looping animation such as "fly_loop") therefore finishes on the first
    // update.
    FPlayState = 0;
    FLength = Play();
}

void TBaseRavenPlayAnimationState::Update(int Elapsed) {
    FPlayState += Elapsed;
    if (FPlayState >= FLength) SetStatus(ssFinished);
}

int TBaseRavenPlayAnimationState::Play() {
    return FRaven->PlayAnimation(FName);
}

TRavenPlayAnimationState::TRavenPlayAnimationState(TRaven* ARaven, std::string AName, int ACrossFadeTime)
    : TBaseRavenPlayAnimationState(ARaven->GetStateQueue(), ARaven, std::move(AName), ACrossFadeTime) {}

TCatPlayAnimationState::TCatPlayAnimationState(TRaven* ARaven, std::string AName, int ACrossFadeTime)
    : TBaseRavenPlayAnimationState(ARaven->GetCatStateQueue(), ARaven, std::move(AName), ACrossFadeTime) {}

// The cat's length comes from the cat table, not the raven's.
int TCatPlayAnimationState::Play() {
    return FRaven->PlayCatAnimation(FName);
}

void TBaseRavenPlaySoundState::Initialize() {
    TBaseRavenState::Initialize();
    // The sound starts and the state finishes in Initialize, so it takes no time in its queue; the
    // other one-step states below work the same way.
    FRaven->GetScreen().PlaySfx(FURL);
    SetStatus(ssFinished);
}

TRavenSetStatusState::TRavenSetStatusState(TRaven* ARaven, TRavenStatus AStatus)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven), FStatus(AStatus) {}

void TRavenSetStatusState::Initialize() {
    TBaseRavenState::Initialize();
    FRaven->SetStatus(FStatus);
    SetStatus(ssFinished);
}

TRavenSwitchLampState::TRavenSwitchLampState(TRaven* ARaven, bool ALampOperates)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven), FLampOperates(ALampOperates) {}

void TRavenSwitchLampState::Initialize() {
    TBaseRavenState::Initialize();
    FRaven->SwitchLamp(FLampOperates);
    SetStatus(ssFinished);
}

TRavenSetEnabledState::TRavenSetEnabledState(TRaven* ARaven, bool AEnabled)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven), FEnabled(AEnabled) {}

void TRavenSetEnabledState::Initialize() {
    TBaseRavenState::Initialize();
    FRaven->SetEnabled(FEnabled);
    SetStatus(ssFinished);
}

TRavenResetTransformationState::TRavenResetTransformationState(TRaven* ARaven)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven) {}

void TRavenResetTransformationState::Initialize() {
    TBaseRavenState::Initialize();
    // Puts the raven back on its perch: no offset, no turn, full opacity, facing left (the
    // pictures' own way) and untilted, since SetHeading with factor 0 clears the tilt.
    FRaven->RavenTranslation = {};
    FRaven->RavenRotation = {};
    FRaven->Opacity = 1;
    FRaven->SetHeading({-1, 0}, 0);
    SetStatus(ssFinished);
}

TRavenResetClickSequenceCheckerSate::TRavenResetClickSequenceCheckerSate(TRaven* ARaven)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven) {}

void TRavenResetClickSequenceCheckerSate::Initialize() {
    TBaseRavenState::Initialize();
    FRaven->GetScreen().GetClickChecker().Reset();
    SetStatus(ssFinished);
}

TRavenWaitForSignalState::TRavenWaitForSignalState(TRaven* ARaven)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven) {}

void TRavenWaitForSignalState::Initialize() {
    TBaseRavenState::Initialize();
    // The signal is cleared as the wait begins, so only a signal given after that ends it.
    FRaven->ClearSignal();
}

void TRavenWaitForSignalState::Update(int Elapsed) {
    (void)Elapsed;
    if (FRaven->GetSignal()) SetStatus(ssFinished);
}

TRavenAddHintState::TRavenAddHintState(TRaven* ARaven) : TBaseRavenState(ARaven->GetStateQueue(), ARaven) {}

void TRavenAddHintState::Initialize() {
    TBaseRavenState::Initialize();
    TGameScreen& Screen = FRaven->GetScreen();
    Screen.PlaySfx(TRaven::CCrowSound);
    Screen.SetHintsCount(Screen.GetHintsCount() + 1);
    SetStatus(ssFinished);
}

TRavenDriveAwayCatState::TRavenDriveAwayCatState(TRaven* ARaven)
    : TBaseRavenState(ARaven->GetStateQueue(), ARaven) {}

void TRavenDriveAwayCatState::Initialize() {
    TBaseRavenState::Initialize();
    // Clearing the cat queue lets the leap away replace any cat step still pending, such as its
    // waiting loop.
    FRaven->GetCatStateQueue()->Clear();
    new TCatPlayAnimationState(FRaven, "jump_away", TRaven::CCrossFade);
    SetStatus(ssFinished);
}

TCatReportStealingState::TCatReportStealingState(TRaven* ARaven)
    : TBaseRavenState(ARaven->GetCatStateQueue(), ARaven) {}

void TCatReportStealingState::Initialize() {
    TBaseRavenState::Initialize();
    // The line is said once per player. The flag is set even when no location is active to say it.
    if (CurrentPlayer && !CurrentPlayer->LampStolenReported) {
        if (TLocation* Location = FRaven->GetScreen().GetActiveLocation())
            Location->Say("Player", TRaven::CCatLine);
        CurrentPlayer->LampStolenReported = true;
    }
    SetStatus(ssFinished);
}

TRavenSetYAngleAdditionalState::TRavenSetYAngleAdditionalState(TRaven* ARaven, float AFrom, float ATo,
                                                               int ATotalTime)
    : TBaseRavenState(ARaven->GetAdditionalStateQueue(), ARaven), FTotalTime(ATotalTime) {
    // The envelope runs in degrees from AFrom at time 0 to ATo at the total time; Update turns it
    // into radians.
    FAngleEnv.Add(0, AFrom);
    FAngleEnv.Add(ATotalTime, ATo);
}

void TRavenSetYAngleAdditionalState::Update(int Elapsed) {
    // Clamping makes the last frame land exactly on ATo: a 0 to 90 turn ends at 90 even if the
    // final step overshoots.
    FElapsedTime = std::min(FElapsedTime + Elapsed, FTotalTime);
    FRaven->RavenRotation.Y = Radians(FAngleEnv.Value(FElapsedTime));
    if (FElapsedTime >= FTotalTime) SetStatus(ssFinished);
}

TRavenFlyState::TRavenFlyState(TRaven* ARaven) : TBaseRavenState(ARaven->GetStateQueue(), ARaven) {}

void TRavenFlyState::Initialize() {
    TBaseRavenState::Initialize();
    // The track's points are screen points, and the raven's translation is taken relative to the
    // perch centre, so the perch itself gives translation zero.
    FRavenPlaneOrigin = FRaven->GetPerchCentre();
    FPrevX = FX.Value(0);
    FPrevY = FY.Value(0);
    // FX and FY must be filled before this runs, as TRavenHintState does; the flight lasts as long
    // as the longer of the two.
    FTotalTime = std::max(FX.GetTotalTime(), FY.GetTotalTime());
    FRaven->PlayAnimation("fly_loop");
}

TGFlatVector TRavenFlyState::GetPosition() const {
    return {FX.Value(FElapsedTime), FY.Value(FElapsedTime)};
}

void TRavenFlyState::Update(int Elapsed) {
    FElapsedTime = std::min(FElapsedTime + Elapsed, FTotalTime);
    const TGFlatVector P = GetPosition();
    FRaven->RavenTranslation = P - FRavenPlaneOrigin;
    FRaven->Opacity = std::clamp(FAlpha.Value(FElapsedTime), 0.0f, 255.0f) / 255;
    // Facing and tilt change only after a move of more than 2 pixels on either axis. A step from
    // (100, 100) to (101, 101.5) leaves them as they were, which keeps slow stretches from
    // jittering.
    if (std::fabs(P.X - FPrevX) > CHeadingStep || std::fabs(P.Y - FPrevY) > CHeadingStep) {
        // The heading of the model's turn about X: the arc tangent of (previous x - x) over
        // (y - previous y); the picture faces and tilts along the same move.
        FRaven->RavenRotation.X = std::atan2(FPrevX - P.X, P.Y - FPrevY);
        FRaven->SetHeading({P.X - FPrevX, P.Y - FPrevY}, 1);
        FPrevX = P.X;
        FPrevY = P.Y;
    }
    if (FElapsedTime >= FTotalTime) SetStatus(ssFinished);
}

TRavenHintState::TRavenHintState(TRaven* ARaven, TGFlatVector ADest, bool AMarkDest, bool AFlyAway)
    : TRavenFlyState(ARaven), FFlyAway(AFlyAway), FDest(ADest), FMarkDest(AMarkDest) {}

void TRavenHintState::Initialize() {
    // The key points: each reached after its distance divided by its speed (pixels per ms),
    // rounded to whole milliseconds.
    const TGFlatVector Start = FRaven->GetPerchCentre();
    int Time = 0;
    TGFlatVector Last = Start;
    auto Key = [&](TGFlatVector P, float Speed) {
        Time += int(std::lround(Distance(Last, P) / Speed));
        FX.Add(Time, P.X);
        FY.Add(Time, P.Y);
        FAlpha.Add(Time, 255);
        Last = P;
    };
    // The key at the start lands at time 0. Speeds are pixels per ms, so 100 makes a leg almost
    // instant (300 pixels take 3 ms), while the leg to the destination at 0.75 takes 400 ms for
    // 300 pixels.
    Key(Start, 1);
    Key(CFirstPoint, 1);
    Key(CSecondPoint, 2);
    Key(CThirdPoint, 100);
    Key(FDest, 0.75f);
    // The moment the raven reaches the hinted point; Update shows the spark there.
    FDestTime = Time;
    Key(CBelowPoint, 1);
    // A raven that stays returns to its start; one that flies away ends at CBelowPoint, off its
    // perch.
    if (!FFlyAway) {
        Key(CRightLowPoint, 100);
        Key(CRightHighPoint, 100);
        Key(Start, 1);
    }
    // The base Initialize runs last because it reads the keys' total time and first values.
    TRavenFlyState::Initialize();
}

void TRavenHintState::Update(int Elapsed) {
    TRavenFlyState::Update(Elapsed);
    if (FMarkDest && !FDestMarked && FElapsedTime >= FDestTime) {
        FDestMarked = true;
        FRaven->ShowSpark(FDest);
    }
    // CTurnBackLead before the end, a Y turn from 90 back to 0 starts on the additional queue,
    // undoing the turn that HintPoint queued.
    if (!FYRotationStarted && FElapsedTime >= FTotalTime - CTurnBackLead) {
        FYRotationStarted = true;
        new TRavenSetYAngleAdditionalState(FRaven, 90, 0, TRaven::CTurnTime);
    }
    // The heading straightens over the flight's last moments.
    const int Left = FTotalTime - FElapsedTime;
    // Left is 0 on the last frame, so the factor zeroes both the X turn and the tilt; until then
    // it scales whatever the flight step left on that frame.
    if (Left < CStraightenTime) {
        const float Factor = float(Left) / float(CStraightenTime);
        FRaven->RavenRotation.X *= Factor;
        FRaven->SetHeading({}, Factor);
    }
}

// --- The raven ---------------------------------------------------------------------------------------------

TRaven::TRaven(TGameScreen& AScreen, TGObject* AOwner)
    : TGObject(AOwner), FScreen(AScreen), FStateQueue(new TStateQueue(this)),
      FAdditionalStateQueue(new TStateQueue(this)), FCatStateQueue(new TStateQueue(this)),
      FRavenSymbol(new TGSymbol(this)), FCatSymbol(new TGSymbol(this)) {
    // A player holding the lamp starts with the raven free and at least one hint; otherwise the
    // status keeps its initial value.
    if (CurrentPlayer && CurrentPlayer->HasLamp) {
        if (CurrentPlayer->HintsCount < 1) FScreen.SetHintsCount(1);
        FStatus = rsFree;
    }
    Setup();
    // The hook captures this, which is why the destructor removes it.
    if (TGWidget* Perch = RavenWidget())
        Perch->OnAfterDraw = [this](TGWidget* Sender) { DrawPerched(Sender); };
}

TRaven::~TRaven() {
    if (TGWidget* Perch = RavenWidget()) Perch->OnAfterDraw = nullptr;
    KillSparks();
}

void TRaven::Setup() {
    TGConfig* Misc = App ? App->GetCfg("Misc.cfg") : nullptr;
    if (!Misc) return;
    const TGXMLNode& Root = Misc->GetXML();
    FCfgLine = Root.GetLine();
    // A missing attribute is stored as -1, which RequiredTime reports later; a present negative
    // value is raised to 0.
    FHintRefillTime =
        Root.HasAttr("HintRefillTime") ? std::max(0, Root.GetIntAttrDef("HintRefillTime", 0)) : -1;
    FLampReturnTime =
        Root.HasAttr("LampReturnTime") ? std::max(0, Root.GetIntAttrDef("LampReturnTime", 0)) : -1;
}

// A value of 0 or more is returned as it is. A -1 reports a data error against the config's root
// line on every call and yields Default.
int TRaven::RequiredTime(const char* Name, int Value, int Default) const {
    if (Value >= 0) return Value;
    // Told when the time is needed, not before: a game that never runs out of hints or lamps
    // does not need it.
    TGDataDocumentScope Scope(CfgDocument);
    TGDataDocumentScope::NoteLine(FCfgLine);
    ReportDataError(Format("Attribute \"%s\" not found", Name));
    return Default;
}

int TRaven::GetHintRefillTime() const {
    return RequiredTime("HintRefillTime", FHintRefillTime, CDefaultHintRefillTime);
}

int TRaven::GetLampReturnTime() const {
    return RequiredTime("LampReturnTime", FLampReturnTime, CDefaultLampReturnTime);
}

TGAnimation* TRaven::FindPicture(const std::string& URL) {
    TGResourceLibrary* Library = App ? App->GetResourceLibrary() : nullptr;
    auto* Found = Library ? dynamic_cast<TGAnimation*>(Library->GetResourceEx(URL, false)) : nullptr;
    // Each missing URL is reported once per raven; without a resource library nothing is found and
    // nothing reported.
    if (!Found && Library && FReportedMissing.insert(URL).second)
        ReportDataError(Format("Animation \"%s\" not found", URL.c_str()));
    return Found;
}

TGWidget* TRaven::FindWidget(const char* Path) const {
    return FScreen.FindWidget(Path);
}

TGWidget* TRaven::RavenWidget() const {
    return FindWidget(CRavenWidget);
}

TGFlatVector TRaven::GetPerchCentre() const {
    if (const TGWidget* Perch = RavenWidget()) return Perch->GetScreenRect().Center();
    return CDefaultPerch;
}

bool TRaven::IsIdleOrAway() {
    // Any state but a hint's flight ends the game screen's wait: a wait begun while the raven
    // could not fly (the lamp stolen meanwhile) would otherwise hold the screen.
    return FStatus != rsDoingHint && FStatus != rsDoingAwayHint;
}

bool TRaven::CanDoHint() {
    // A hint can be given only from the free state and with at least one hint left.
    return FStatus == rsFree && CurrentPlayer && CurrentPlayer->HintsCount >= 1;
}

bool TRaven::CanTakeHint() {
    // A hint can also be taken while the raven is away without the lamp, but never without the
    // player holding the lamp.
    return CurrentPlayer && CurrentPlayer->HasLamp && (FStatus == rsFree || FStatus == rsAwayWithoutLamp);
}

bool TRaven::HasHints() {
    return CurrentPlayer && CurrentPlayer->HintsCount > 0;
}

bool TRaven::Hit(TGPoint P) {
    // Only a free, enabled raven on a visible perch takes clicks, and none while the location
    // shows its solve option.
    if (FStatus != rsFree || !FEnabled) return false;
    const TGWidget* Perch = RavenWidget();
    if (!Perch || !Perch->GlobalVisible()) return false;
    if (TLocation* Location = FScreen.GetActiveLocation(); Location && Location->GetIsSolveVisible())
        return false;
    return Perch->GetScreenRect().Hit({float(P.X), float(P.Y)});
}

void TRaven::SwitchLamp(bool Operates) {
    // Switching on only sets the flag; switching off also puts the lamp out.
    FLampOperates = Operates;
    if (!Operates) FScreen.GetLamp().SwitchOff();
}

void TRaven::AddHintToProfile(int Count) {
    FScreen.SetHintsCount(FScreen.GetHintsCount() + Count);
}

void TRaven::Appear() {
    // Appear works only from the absent state. The raven is appearing until the queued flap,
    // lamp-on and status steps have run.
    if (FStatus != rsAbsent || !CurrentPlayer) return;
    CurrentPlayer->HasLamp = true;
    FEnabled = true;
    FStatus = rsAppearing;
    FScreen.PlaySfx(CAppearSound);
    new TRavenPlayAnimationState(this, "fly_on_place");
    new TRavenSwitchLampState(this, true);
    new TRavenSetStatusState(this, rsFree);
}

// Unlike Appear, this skips the status check, the sound and the queue.
void TRaven::AppearImmediately() {
    if (!CurrentPlayer) return;
    CurrentPlayer->HasLamp = true;
    FEnabled = true;
    FStatus = rsFree;
}

void TRaven::Croak() {
    // The croak sounds only while the lamp button is visible.
    if (const TGWidget* Button = FindWidget(CButtonWidget); Button && Button->GlobalVisible())
        FScreen.PlaySfx(CCrowSound);
}

void TRaven::HintGameObject(TGameObject* Obj, THintGameObjectMode Mode, bool AMark) {
    if (FStatus != rsFree || !Obj) return;
    // A manual hint ignores the object's deny flag and its taking count; the other modes respect
    // both.
    if (Mode != hgomManual && (Obj->GetDenyHint() || Obj->GetTakingCount() > 0)) return;
    // An object hidden by others makes the screen highlight the tools, except for IDs containing
    // either of the two substrings.
    if (!Obj->GetHiddenBy().empty() && Obj->GetID().find("_02_10p") == std::string::npos &&
        Obj->GetID().find("Photo_02_10") == std::string::npos)
        FScreen.HighlightTools();
    TLocation* Location = FScreen.GetActiveLocation();
    // A script hint becomes automatic. When the location has an OnHintScript, HintObject is set to
    // this object first, and a false result cancels the hint.
    if (Mode == hgomScript) {
        Mode = hgomAutomatic;
        if (Location && !Location->OnHintScript.empty() && ScriptProcessor) {
            ScriptProcessor->Eval("HintObject = O." + Obj->GetID(), Location->GetID());
            if (!ScriptProcessor->Eval(Location->OnHintScript, Location->GetID()).AsBoolean()) return;
        }
    }
    if (Mode == hgomAutomatic) {
        Mode = hgomManual;
        // An automatic hint goes to the object's cover when that cover is a game object.
        if (auto* Cover = dynamic_cast<TGameObject*>(Obj->GetCover())) Obj = Cover;
    }
    TGFlatVector Target;
    // Objects with a graphic are aimed at the centre of their bounding rectangle, the others at
    // the centre of their left, top, width and height.
    if (!Obj->GetGfxURL().empty())
        Target = Obj->GetBoundingRect().Center();
    else
        Target = {Obj->GetLeft() + Obj->GetWidth() / 2, Obj->GetTop() + Obj->GetHeight() / 2};
    KillSparks();
    HintPoint(Target.X, Target.Y, AMark);
}

void TRaven::HintPoint(float AX, float AY, bool AMark) {
    if (!CanDoHint()) return;
    // The screen waits for the raven instead of its play. Its states are marked finished, not
    // freed: this runs from their own handlers (a press on the lamp or the book).
    if (TGameScreenStateQueue* Screens = FScreen.GetStateQueue()) {
        // Every screen state is ended, and a raven wait state is added after them.
        for (int I = 0; I < Screens->GetCount(); ++I)
            Screens->GetItem(I)->SetStatus(ssFinished);
        new TRavenHintGameScreenState(Screens);
    }
    FStateQueue->Clear();
    AddHintToProfile(-1);
    // The hint is spent first, so the last one sends the raven away: a count of 1 drops to 0, and
    // FlyAway is true.
    const bool FlyAway = CurrentPlayer->HintsCount <= 0;
    FStatus = FlyAway ? rsDoingAwayHint : rsDoingHint;
    // The turn from 0 to 90 runs on the additional queue while the "up" animation plays on the
    // main one.
    new TRavenSetYAngleAdditionalState(this, 0, 90, CTurnTime);
    new TRavenPlayAnimationState(this, "up", CCrossFade);
    new TRavenHintState(this, {AX, AY}, AMark, FlyAway);
    // Flying away puts the lamp out for the refill time, shows the raven returning and brings the
    // lamp back with one new hint before the raven is free again.
    if (FlyAway) {
        new TRavenSetStatusState(this, rsAwayWithoutLamp);
        new TRavenSwitchLampState(this, false);
        new TRavenAwayWithoutLampState(this, GetHintRefillTime());
        new TRavenResetTransformationState(this);
        new TRavenSetStatusState(this, rsReturningWithoutLamp);
        new TRavenPlayAnimationState(this, "fly_on_place");
        new TRavenSwitchLampState(this, true);
        new TRavenAddHintState(this);
    } else {
        new TRavenResetTransformationState(this);
        new TRavenPlayAnimationState(this, "down");
    }
    new TRavenSetStatusState(this, rsFree);
}

void TRaven::AddHint() {
    if (!CanTakeHint()) return;
    const TRavenStatus Was = FStatus;
    FStateQueue->Clear();
    FStatus = rsAcceptingHint;
    // From the free state the raven first pauses, plays "AcceptGhost" and, beside that, croaks
    // after a turn's time; from either state it then waits for the signal before the hint counts.
    if (Was == rsFree) {
        new TRavenPauseState(this, CAcceptPause);
        new TRavenPlayAnimationState(this, "AcceptGhost");
        new TBaseRavenPauseState(FAdditionalStateQueue, this, CTurnTime);
        new TBaseRavenPlaySoundState(FAdditionalStateQueue, this, CCrowSound);
    }
    new TRavenWaitForSignalState(this);
    // A raven that was away comes back to its perch with the lamp on.
    if (Was == rsAwayWithoutLamp) {
        new TRavenResetTransformationState(this);
        new TRavenSwitchLampState(this, true);
    }
    new TRavenAddHintState(this);
    new TRavenSetStatusState(this, rsFree);
}

void TRaven::StealLamp() {
    // Only a free raven, or one already away with the lamp, can lose it.
    if (FStatus != rsFree && FStatus != rsAwayWithLamp) return;
    FScreen.GetLamp().SwitchOff();
    FScreen.GetLamp().ForgetObject();
    FStateQueue->Clear();
    // A full theft: the raven takes the lamp and leaves, while the cat queue waits CCatLead, plays
    // its sound, jumps in, attacks and reports the theft.
    if (FStatus == rsFree) {
        FScreen.PlaySfx(CAwaySound);
        FScreen.PlaySfx(CFlapSound);
        FStatus = rsStealingLamp;
        new TRavenSwitchLampState(this, false);
        new TRavenPlayAnimationState(this, "stealing_lamp", CCrossFade);
        new TRavenSetEnabledState(this, false);
        new TRavenSetStatusState(this, rsAwayWithLamp);
        new TBaseRavenPauseState(FCatStateQueue, this, CCatLead);
        new TBaseRavenPlaySoundState(FCatStateQueue, this, CCatSound);
        new TCatPlayAnimationState(this, "jump_in");
        new TCatPlayAnimationState(this, "attack");
        new TCatReportStealingState(this);
    }
    // Also when the lamp is away already: the wait for its return starts again.
    new TRavenPauseState(this, std::max(0, GetLampReturnTime() - CCatLead));
    new TRavenDriveAwayCatState(this);
    new TRavenPauseState(this, CCatLead);
    new TRavenSetStatusState(this, rsReturningLamp);
    new TRavenSetEnabledState(this, true);
    new TBaseRavenPlaySoundState(FStateQueue, this, CFlapSound);
    new TRavenPlayAnimationState(this, "lamp_given_back");
    // A returned lamp starts the click checker afresh.
    new TRavenResetClickSequenceCheckerSate(this);
    new TRavenSetStatusState(this, rsFree);
}

void TRaven::ShowSpark(TGFlatVector P) {
    FScreen.PlaySfx(CSparkSound);
    // The sound plays even when the spark picture is missing.
    TGAnimation* Template = FindPicture(CSparkURL);
    if (!Template) return;
    auto* Spark = new TGSymbol(this);
    Spark->SetGraphic(Template);
    if (auto* Shown = dynamic_cast<TGAnimation*>(Spark->GetInstance())) Shown->SetElapsedTime(0);
    Spark->SetTransform(P.X, P.Y, 0.5f, 0.5f, 0, 1, 1);
    FSparkList.push_back(Spark);
}

void TRaven::HighlightPuzzle(TGameObject* Obj) {
    if (!Obj) return;
    TGAnimation* Template = FindPicture(CHighlightURL);
    if (!Template) return;
    auto* Highlight = new TGSymbol(this);
    Highlight->SetGraphic(Template);
    auto* Shown = dynamic_cast<TGAnimation*>(Highlight->GetInstance());
    // Both channels get a path below, so a highlight with fewer than two is reported and freed.
    if (!Shown || Shown->GetCount() < 2) {
        ReportDataError(Format("The highlight \"%s\" has fewer than two channels", CHighlightURL));
        delete Highlight;
        return;
    }
    const float X = Obj->GetLeft(), Y = Obj->GetTop(), W = Obj->GetWidth(), H = Obj->GetHeight();
    // Channel 0 runs clockwise around the rectangle from its top-left corner, channel 1 from the
    // opposite corner.
    const TGFlatVector Corners[] = {{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}};
    for (int Channel = 0; Channel < 2; ++Channel)
        if (auto* Movie = dynamic_cast<TGMovie*>(Shown->GetChannel(Channel))) {
            Movie->GetXSeq()->Clear();
            Movie->GetYSeq()->Clear();
            // There are five keys 500 ms apart, the last back at the first corner, so a lap takes
            // 2000 ms. Channel 1 visits corners 2, 3, 0, 1, 2.
            for (int Step = 0; Step <= 4; ++Step) {
                const TGFlatVector& Corner = Corners[(Step + Channel * 2) % 4];
                Movie->GetXSeq()->SetRealValue(Step * 500, Corner.X);
                Movie->GetYSeq()->SetRealValue(Step * 500, Corner.Y);
            }
        }
    Shown->SetElapsedTime(0);
    FSparkList.push_back(Highlight);
}

void TRaven::KillSparks() {
    // Frees the highlights with the sparks, since both live in this list.
    for (TGSymbol* Spark : FSparkList)
        delete Spark;
    FSparkList.clear();
}

std::pair<const char*, int> TRaven::AnimationOf(const std::string& Name) {
    for (const TAnimationStandIn& StandIn : CRavenAnimations)
        if (Name == StandIn.Name) return {StandIn.URL, StandIn.Length};
    return {CStandURL, 0};
}

int TRaven::PlayAnimation(const std::string& Name) {
    FAnimationName = Name;
    FAnimationStarted = true;
    // Each idle stand restarts the eye blink at a random point.
    if (Name == "stand_loop") BlinkEyes();
    return AnimationOf(Name).second;
}

void TRaven::PrepareRavenSymbol() {
    // The graphic is replaced only when the picture changes, but a new PlayAnimation restarts it
    // from 0 even on the same picture, as "up" followed by "down" does.
    const char* URL = AnimationOf(FAnimationName.empty() ? "stand_loop" : FAnimationName).first;
    if (URL != FShownURL) {
        FShownURL = URL;
        FRavenSymbol->SetGraphic(FindPicture(URL));
        FAnimationStarted = true;
    }
    if (FAnimationStarted)
        if (auto* Shown = dynamic_cast<TGAnimation*>(FRavenSymbol->GetInstance())) Shown->SetElapsedTime(0);
    FAnimationStarted = false;
}

int TRaven::PlayCatAnimation(const std::string& Name) {
    FCatAnimationName = Name;
    FCatTime = 0;
    FCatLength = 0;
    // A name missing from the cat table gets length 0, and GetCatPosition then treats the motion
    // as done.
    for (const auto& [CatName, Length] : CCatAnimations)
        if (Name == CatName) FCatLength = Length;
    return FCatLength;
}

TGFlatVector TRaven::GetCatPosition() const {
    // The cat takes the lamp's place (the lamp is gone while it is there), else the perch's.
    const TGWidget* Lamp = FindWidget(CButtonWidget);
    const TGWidget* Perch = RavenWidget();
    const TGWidget* Place = Lamp ? Lamp : Perch;
    const TGFlatVector Seat = Place ? TGFlatVector{Place->GetScreenRect().Center().X + CCatBeside,
                                                   Place->GetScreenRect().Bottom - CCatSeatRaise}
                                    : CDefaultPerch;
    // T runs from 0 to 1 over the animation. The arc peaks at its middle: at T = 0.5 the cat is 70
    // pixels above the straight line.
    const float T = FCatLength > 0 ? std::min(1.0f, float(FCatTime) / float(FCatLength)) : 1.0f;
    const float Arc = CCatLeapHeight * std::sin(std::numbers::pi_v<float> * T);
    if (FCatAnimationName == "jump_in")
        return {CCatOffScreen.X + (Seat.X - CCatOffScreen.X) * T,
                CCatOffScreen.Y + (Seat.Y - CCatOffScreen.Y) * T - Arc};
    if (FCatAnimationName == "jump_away")
        return {Seat.X + (CCatOffScreen.X - Seat.X) * T, Seat.Y + (CCatOffScreen.Y - Seat.Y) * T - Arc};
    if (FCatAnimationName == "attack")
        return {Seat.X - CCatLunge * std::sin(2 * std::numbers::pi_v<float> * T), Seat.Y};
    return Seat;
}

void TRaven::SetHeading(TGFlatVector Direction, float Straighten) {
    // Only a horizontal component changes the facing. The slope uses the absolute X, so a move of
    // (3, 3) either way gives 45 degrees, clamped to 30.
    if (Direction.X != 0) FFacing = Direction.X < 0 ? -1.0f : 1.0f;
    if (Direction.X != 0 || Direction.Y != 0) {
        const float Slope = std::atan2(Direction.Y, std::fabs(Direction.X)) * 180 / std::numbers::pi_v<float>;
        FTilt = std::clamp(Slope, -CMaxTilt, CMaxTilt);
    }
    // Straighten 1 keeps the tilt just set, 0 clears it, and values between shrink it.
    FTilt *= Straighten;
}

void TRaven::BlinkEyes() {
    auto* Blink = dynamic_cast<TGPicture*>(FindWidget(CEyeBlinkWidget));
    if (!Blink) return;
    auto* Animation = dynamic_cast<TGAnimation*>(Blink->GetPicture()->GetInstance());
    if (!Animation) return;
    // Half the time the blink starts over; otherwise it sits at its end and shows nothing.
    Animation->SetElapsedTime(RandomBoolean() ? 0 : CEyeBlinkEnd);
}

void TRaven::QueueIdleAnimation() {
    const int Choice = Random(CIdleChoices);
    const char* Name =
        Choice < CIdleChoices - 1 ? "stand_loop" : (RandomBoolean() ? "wings_cleaner" : "sound_creator");
    new TRavenPlayAnimationState(this, Name);
}

void TRaven::UpdateUI() {
    TGWidget* Button = FindWidget(CButtonWidget);
    TGWidget* Label = FindWidget(CLabelWidget);
    TGWidget* Bar = FindWidget(CProgressBarWidget);
    // The widgets are changed only when the status differs from the one last shown.
    if (FStatus != FUICachedStatus) {
        switch (FStatus) {
        case rsFree:
            if (Button) Button->SetVisible(true);
            if (Label) Label->SetVisible(true);
            if (Bar) Bar->SetVisible(false);
            break;
        case rsAbsent:
            if (Button) Button->SetVisible(false);
            if (Label) Label->SetVisible(false);
            break;
        case rsDoingAwayHint:
            if (Button) Button->Hide();
            if (Label) Label->Hide();
            // The refill bar starts empty each time the raven flies away.
            if (auto* Progress = dynamic_cast<TGProgressBar*>(Bar)) Progress->SetPosition(0);
            if (Bar) Bar->SetVisible(true);
            break;
        case rsReturningWithoutLamp:
            FScreen.PlaySfx(CHintReadySound);
            if (Button) Button->Show();
            if (Label) Label->Show();
            if (Bar) Bar->SetVisible(false);
            break;
        case rsStealingLamp:
            if (Label) Label->Hide();
            if (Button) Button->Hide();
            break;
        default:
            break;
        }
        FUICachedStatus = FStatus;
    }
    if (!CurrentPlayer) return;
    // The label's text is set only when there are hints and the line has changed.
    if (CurrentPlayer->HintsCount > 0)
        if (auto* Text = dynamic_cast<TGLabel*>(Label)) {
            const std::string Line =
                Format(LangDictionary().GetString(CHintsText).c_str(), CurrentPlayer->HintsCount);
            if (Text->GetData() != Line) Text->SetData(Line);
        }
    // A free raven with no hints gets one back.
    if (FStatus == rsFree && CurrentPlayer->HintsCount <= 0) FScreen.SetHintsCount(1);
}

void TRaven::Update(int Elapsed) {
    if (!CurrentPlayer) return;
    // 1. Without the lamp the raven is not there.
    if (!CurrentPlayer->HasLamp) {
        // Losing the lamp makes the raven absent at once, dropping whatever its main queue held.
        if (FStatus != rsAbsent) {
            FStatus = rsAbsent;
            FStateQueue->Clear();
            FEnabled = false;
            SwitchLamp(false);
        }
    } else if (FStatus == rsFree) {
        FLampOperates = true;
    }
    // 2. The first departure without the lamp.
    if (FStatus == rsAwayWithoutLamp && !CurrentPlayer->OutOfHintsReported) {
        if (TLocation* Location = FScreen.GetActiveLocation()) Location->Say("Player", COutOfHintsLine);
        CurrentPlayer->OutOfHintsReported = true;
    }
    // 3. Idle.
    if (FStatus == rsFree && FStateQueue->Empty()) QueueIdleAnimation();
    // 4. The cat waits beside the lamp while it is away.
    if (FStatus == rsAwayWithLamp && FCatStateQueue->Empty() && FCatAnimationName.empty())
        new TCatPlayAnimationState(this, "stand_loop");
    // 5.
    UpdateUI();
    const float Seconds = float(Elapsed) / 1000.0f;
    FRavenSymbol->Update(Seconds);
    if (!FCatAnimationName.empty()) {
        FCatTime += Elapsed;
        FCatSymbol->Update(Seconds);
        // A finished cat animation that nothing follows leaves the cat where it is, except for
        // the leap away.
        if (FCatTime >= FCatLength && FCatStateQueue->Empty()) {
            if (FCatAnimationName == "jump_away" || FStatus != rsAwayWithLamp)
                FCatAnimationName.clear();
            else if (FCatAnimationName != "stand_loop")
                PlayCatAnimation("stand_loop");
            else
                FCatTime = 0;
        }
    }
    // The queues advance in this order each frame: cat, additional, main.
    FCatStateQueue->Update(Elapsed);
    FAdditionalStateQueue->Update(Elapsed);
    FStateQueue->Update(Elapsed);
    // 6.
    for (auto It = FSparkList.begin(); It != FSparkList.end();) {
        (*It)->Update(Seconds);
        // A finished spark or highlight is freed and leaves the list.
        if ((*It)->IsFinished()) {
            delete *It;
            It = FSparkList.erase(It);
        } else {
            ++It;
        }
    }
}

// A flight that is queued but not yet begun leaves the raven drawn on its perch.
bool TRaven::IsFlying() const {
    return !FStateQueue->Empty() && dynamic_cast<TRavenFlyState*>(FStateQueue->GetItem(0)) &&
           FStateQueue->GetItem(0)->GetStatus() == ssCurrent;
}

void TRaven::DrawRavenAt(TGFlatVector At, float PivotY) {
    PrepareRavenSymbol();
    if (!FRavenSymbol->GetInstance()) return;
    // The opacity goes into the colour's top byte over white.
    const auto Alpha = std::uint32_t(std::lround(std::clamp(Opacity, 0.0f, 1.0f) * 255));
    FRavenSymbol->SetColor(TGColor((Alpha << 24) | 0xFFFFFFu));
    // The pictures face left; facing right mirrors them, and the tilt follows the facing.
    FRavenSymbol->SetTransform(At.X, At.Y, 0.5f, PivotY, FTilt * FFacing, -FFacing, 1);
    FRavenSymbol->Draw();
}

void TRaven::DrawPerched(TGWidget* Sender) {
    // The perched raven is not drawn while disabled or flying.
    if (!FEnabled || IsFlying() || !Sender) return;
    // In the widget's own space, so that the interface's effects move and fade it: the bottom
    // middle of the picture (the feet) on the bottom middle of the perch.
    DrawRavenAt({Sender->GetWidth() / 2 + RavenTranslation.X, Sender->GetHeight() + RavenTranslation.Y}, 1);
}

void TRaven::Draw() {
    if (FEnabled && IsFlying()) DrawRavenAt(GetPosition(), 0.5f);
    if (!FCatAnimationName.empty()) {
        // The cat's picture is fetched the first time a cat animation needs it.
        if (!FCatSymbol->GetInstance()) FCatSymbol->SetGraphic(FindPicture(CCatURL));
    }
    if (!FCatAnimationName.empty() && FCatSymbol->GetInstance()) {
        const TGFlatVector Cat = GetCatPosition();
        // The picture faces right: the cat looks left, to the room, but on its leap away.
        FCatSymbol->SetTransform(Cat.X, Cat.Y, 0.5f, 1, 0, FCatAnimationName == "jump_away" ? 1.0f : -1.0f,
                                 1);
        FCatSymbol->Draw();
    }
    for (TGSymbol* Spark : FSparkList)
        Spark->Draw();
}
