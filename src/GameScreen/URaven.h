#pragma once
// The hint raven. It perches on the lamp of the game interface ("GameInterface\Hint\Raven" is its
// perch), flies across the screen to the object the player asks about and marks it with a glowing
// spark; every hint costs one of the player's hints, and after the last one it flies away and comes
// back with a new one after "HintRefillTime" (ms, "Misc.cfg"). Picking up a hint object gives it
// a hint. When the player clicks wildly, a cat chases it off and the lamp is gone for
// "LampReturnTime" (ms).
//
// This raven is drawn in 2D: a perched picture (the animations "UI\GameScreen\Raven\Stand.ani" and
// "Ruffle.ani"), a wing beat ("Flap.ani") when it flies or flutters in place, and the cat as a
// picture ("Cat.ani") that leaps in beside the lamp and out again. The raven of the model scene
// ("UI\GameScreen\Raven\UIFit.ani") comes with the engine's 3D scene classes; this one keeps its
// states, timings, flight path, sounds and services, so that the game and its scripts see the same
// raven. The model's named animations ("stand_loop", "fly_on_place", "up", "stealing_lamp", ...)
// map to these pictures with the model's timing (see TRaven::AnimationOf).
//
// Sequences run on state queues: the main queue (what the raven does), the additional one (its
// turn in flight, the crow after a pickup) and the cat's. The game screen owns the raven, updates
// it every frame and draws it over the interface. Main thread only.

#include "UGMath.h"
#include "UGObject.h"
#include "UPlayAids.h"
#include "UState.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TGAnimation;
class TGameObject;
class TGameScreen;
class TGSymbol;
class TGWidget;
class TRaven;

enum TRavenStatus : std::uint8_t {
    rsUnknown = 0,
    rsFree = 1,
    rsAbsent = 2,
    rsAppearing = 3,
    rsDoingHint = 4,
    rsDoingAwayHint = 5,
    rsAwayWithoutLamp = 6,
    rsReturningWithoutLamp = 7,
    rsStealingLamp = 8,
    rsAwayWithLamp = 9,
    rsReturningLamp = 10,
    rsAcceptingHint = 11,
};

// How a hint request picks its target: as given (manual); the object that hides it, if any
// (automatic); first asking the location's "OnHintScript" (script).
enum THintGameObjectMode : std::uint8_t {
    hgomManual = 0,
    hgomAutomatic = 1,
    hgomScript = 2,
};

// A value over time: straight lines between (time in ms, value) keys in time order; the first
// value before the first key and the last after the last one.
class TRavenEnvelope {
public:
    void Add(int Time, float Value) { FKeys.emplace_back(Time, Value); }
    float Value(int Time) const;
    int GetTotalTime() const { return FKeys.empty() ? 0 : FKeys.back().first; }
    bool Empty() const { return FKeys.empty(); }

private:
    std::vector<std::pair<int, float>> FKeys;
};

// --- States ----------------------------------------------------------------------------------------------

class TBaseRavenState : public TState {
    TG_CLASS(TBaseRavenState, TState)
    // Queued on AQueue (one of ARaven's queues).
    TBaseRavenState(TStateQueue* AQueue, TRaven* ARaven) : TState(AQueue), FRaven(ARaven) {}
    TRaven* GetRaven() const { return FRaven; }
    // Draws over the raven while the state runs at the head of the main queue.
    virtual void Draw() {}

protected:
    TRaven* FRaven;
};

// Finished when the elapsed time reaches the total (ms).
class TBaseRavenPauseState : public TBaseRavenState {
    TG_CLASS(TBaseRavenPauseState, TBaseRavenState)
    TBaseRavenPauseState(TStateQueue* AQueue, TRaven* ARaven, int ATotalTime)
        : TBaseRavenState(AQueue, ARaven), FTotalTime(ATotalTime) {}
    void Update(int Elapsed) override;
    int GetElapsedTime() const { return FElapsedTime; }
    int GetTotalTime() const { return FTotalTime; }

protected:
    int FElapsedTime = 0;
    int FTotalTime;
};

class TRavenPauseState : public TBaseRavenPauseState {
    TG_CLASS(TRavenPauseState, TBaseRavenPauseState)
    TRavenPauseState(TRaven* ARaven, int ATotalTime);
};

// The raven away after its last hint: fills "GameInterface\Hint\ProgressBar" (0..1) as the time
// passes; at the end the lamp forgets its object.
class TRavenAwayWithoutLampState : public TBaseRavenPauseState {
    TG_CLASS(TRavenAwayWithoutLampState, TBaseRavenPauseState)
    TRavenAwayWithoutLampState(TRaven* ARaven, int ATotalTime);
    void Update(int Elapsed) override;
    void Finalize() override;
};

// Plays a named animation of the raven (or of the cat) from its start; finished when it has
// played its length.
class TBaseRavenPlayAnimationState : public TBaseRavenState {
    TG_CLASS(TBaseRavenPlayAnimationState, TBaseRavenState)
    TBaseRavenPlayAnimationState(TStateQueue* AQueue, TRaven* ARaven, std::string AName, int ACrossFadeTime)
        : TBaseRavenState(AQueue, ARaven), FName(std::move(AName)), FCrossFadeTime(ACrossFadeTime) {}
    void Initialize() override;
    void Update(int Elapsed) override;
    const std::string& GetName() const { return FName; }

protected:
    // Starts the animation; its length in ms.
    virtual int Play();
    std::string FName;
    int FCrossFadeTime; // kept for the model's players; pictures switch at once
    int FPlayState = 0; // ms played
    int FLength = 0;
};

class TRavenPlayAnimationState : public TBaseRavenPlayAnimationState {
    TG_CLASS(TRavenPlayAnimationState, TBaseRavenPlayAnimationState)
    TRavenPlayAnimationState(TRaven* ARaven, std::string AName, int ACrossFadeTime = 0);
};

class TCatPlayAnimationState : public TBaseRavenPlayAnimationState {
    TG_CLASS(TCatPlayAnimationState, TBaseRavenPlayAnimationState)
    TCatPlayAnimationState(TRaven* ARaven, std::string AName, int ACrossFadeTime = 0);

protected:
    int Play() override;
};

class TBaseRavenPlaySoundState : public TBaseRavenState {
    TG_CLASS(TBaseRavenPlaySoundState, TBaseRavenState)
    TBaseRavenPlaySoundState(TStateQueue* AQueue, TRaven* ARaven, std::string AURL)
        : TBaseRavenState(AQueue, ARaven), FURL(std::move(AURL)) {}
    void Initialize() override;

private:
    std::string FURL;
};

class TRavenSetStatusState : public TBaseRavenState {
    TG_CLASS(TRavenSetStatusState, TBaseRavenState)
    TRavenSetStatusState(TRaven* ARaven, TRavenStatus AStatus);
    void Initialize() override;

private:
    TRavenStatus FStatus;
};

// Switches the lamp's operation (off: it lets go of its object).
class TRavenSwitchLampState : public TBaseRavenState {
    TG_CLASS(TRavenSwitchLampState, TBaseRavenState)
    TRavenSwitchLampState(TRaven* ARaven, bool ALampOperates);
    void Initialize() override;

private:
    bool FLampOperates;
};

// Shows or hides the raven.
class TRavenSetEnabledState : public TBaseRavenState {
    TG_CLASS(TRavenSetEnabledState, TBaseRavenState)
    TRavenSetEnabledState(TRaven* ARaven, bool AEnabled);
    void Initialize() override;

private:
    bool FEnabled;
};

// Puts the raven back on its perch (no offset, no turn).
class TRavenResetTransformationState : public TBaseRavenState {
    TG_CLASS(TRavenResetTransformationState, TBaseRavenState)
    explicit TRavenResetTransformationState(TRaven* ARaven);
    void Initialize() override;
};

class TRavenResetClickSequenceCheckerSate : public TBaseRavenState {
    TG_CLASS(TRavenResetClickSequenceCheckerSate, TBaseRavenState)
    explicit TRavenResetClickSequenceCheckerSate(TRaven* ARaven);
    void Initialize() override;
};

// Waits for a picked hint object's flight to end (TRaven::SignalHintFinishedFlying).
class TRavenWaitForSignalState : public TBaseRavenState {
    TG_CLASS(TRavenWaitForSignalState, TBaseRavenState)
    explicit TRavenWaitForSignalState(TRaven* ARaven);
    void Initialize() override;
    void Update(int Elapsed) override;
};

// Croaks and gives the player one hint.
class TRavenAddHintState : public TBaseRavenState {
    TG_CLASS(TRavenAddHintState, TBaseRavenState)
    explicit TRavenAddHintState(TRaven* ARaven);
    void Initialize() override;
};

// The cat leaps away.
class TRavenDriveAwayCatState : public TBaseRavenState {
    TG_CLASS(TRavenDriveAwayCatState, TBaseRavenState)
    explicit TRavenDriveAwayCatState(TRaven* ARaven);
    void Initialize() override;
};

// The first time for the profile, the player remarks on the cat.
class TCatReportStealingState : public TBaseRavenState {
    TG_CLASS(TCatReportStealingState, TBaseRavenState)
    explicit TCatReportStealingState(TRaven* ARaven);
    void Initialize() override;
};

// Turns the raven about its vertical axis from one angle to another (degrees) over a time (ms).
class TRavenSetYAngleAdditionalState : public TBaseRavenState {
    TG_CLASS(TRavenSetYAngleAdditionalState, TBaseRavenState)
    TRavenSetYAngleAdditionalState(TRaven* ARaven, float AFrom, float ATo, int ATotalTime);
    void Update(int Elapsed) override;

private:
    TRavenEnvelope FAngleEnv;
    int FTotalTime;
    int FElapsedTime = 0;
};

// Flies the raven along screen-space envelopes (800 x 600 screen); its offset from the perch and
// its heading follow them.
class TRavenFlyState : public TBaseRavenState {
    TG_CLASS(TRavenFlyState, TBaseRavenState)
    explicit TRavenFlyState(TRaven* ARaven);
    void Initialize() override;
    void Update(int Elapsed) override;
    int GetElapsedTime() const { return FElapsedTime; }
    int GetTotalTime() const { return FTotalTime; }
    // Where the raven is now, on the screen.
    TGFlatVector GetPosition() const;

protected:
    TRavenEnvelope FX, FY;
    TRavenEnvelope FAlpha; // 0..255 (the raven shows whole all along a hint's flight)
    int FTotalTime = 0;
    int FElapsedTime = 0;
    TGFlatVector FRavenPlaneOrigin; // the perch's centre at the start
    float FPrevX = 0, FPrevY = 0;
};

// The hint flight: up and around the screen, to the destination (marked with a spark on arrival
// when asked to), then away below the screen or round and back to the perch.
class TRavenHintState : public TRavenFlyState {
    TG_CLASS(TRavenHintState, TRavenFlyState)
    TRavenHintState(TRaven* ARaven, TGFlatVector ADest, bool AMarkDest, bool AFlyAway);
    void Initialize() override;
    void Update(int Elapsed) override;
    // The time (ms from the start) at which the raven reaches its destination.
    int GetDestTime() const { return FDestTime; }
    bool GetFlyAway() const { return FFlyAway; }

    // The screen key points of every hint flight (speeds in pixels per ms).
    static constexpr TGFlatVector CFirstPoint{300, 400};
    static constexpr TGFlatVector CSecondPoint{-200, -200};
    static constexpr TGFlatVector CThirdPoint{400, -200};
    static constexpr TGFlatVector CBelowPoint{400, 800};
    static constexpr TGFlatVector CRightLowPoint{1000, 800};
    static constexpr TGFlatVector CRightHighPoint{1000, 100};
    // The turn back before the end of the flight (ms before the end) and the time over which the
    // heading straightens at its very end.
    static constexpr int CTurnBackLead = 1900;
    static constexpr int CStraightenTime = 700;

private:
    bool FFlyAway;
    TGFlatVector FDest;
    bool FMarkDest;
    int FDestTime = 0;
    bool FDestMarked = false;
    bool FYRotationStarted = false;
};

// --- The raven ---------------------------------------------------------------------------------------------

class TRaven : public TGObject, public TRavenAid {
    TG_CLASS(TRaven, TGObject)
    // AScreen owns the raven and outlives it. With the profile's lamp the raven starts free (with
    // at least one hint); without it, it is absent from its first update until it appears.
    explicit TRaven(TGameScreen& AScreen, TGObject* AOwner = nullptr);
    ~TRaven() override;

    static constexpr const char* CRavenWidget = "GameInterface\\Hint\\Raven";
    static constexpr const char* CButtonWidget = "GameInterface\\Hint\\BtnHint";
    static constexpr const char* CLabelWidget = "GameInterface\\Hint\\Label";
    static constexpr const char* CProgressBarWidget = "GameInterface\\Hint\\ProgressBar";
    static constexpr const char* CEyeBlinkWidget = "GameInterface\\Hint\\EyeBlink";
    static constexpr const char* CSparkURL = "Game\\HintObject.ani";
    static constexpr const char* CHighlightURL = "Game\\GameObjHighlight.ani";
    static constexpr const char* CCrowSound = "Game\\Intro\\RavenCrow.ogg";
    static constexpr const char* CAppearSound = "Game\\Intro\\flap6.ogg";
    static constexpr const char* CHintReadySound = "UI\\GameScreen\\HintReady.ogg";
    static constexpr const char* CSparkSound = "UI\\GameScreen\\HintGlowAppear.ogg";
    static constexpr const char* CAwaySound = "UI\\GameScreen\\ravenAway.ogg";
    static constexpr const char* CFlapSound = "UI\\GameScreen\\RavenFlap.ogg";
    static constexpr const char* CCatSound = "Game\\Chapter_01\\Location_01\\cat01.ogg";
    static constexpr const char* CHintsText = "$Hints: %d$";
    static constexpr const char* COutOfHintsLine = "$#SPEECH#I should not forget to search the areas for "
                                                   "ravens. They are a big help in locating clues.$";
    static constexpr const char* CCatLine = "$#SPEECH#Ahhh! That cat spooked me. I'll be careful with wrong "
                                            "clicks so that cat doesn't show up again.$";
    // The 2D pictures of the raven and the cat.
    static constexpr const char* CStandURL = "UI\\GameScreen\\Raven\\Stand.ani";
    static constexpr const char* CRuffleURL = "UI\\GameScreen\\Raven\\Ruffle.ani";
    static constexpr const char* CFlapURL = "UI\\GameScreen\\Raven\\Flap.ani";
    static constexpr const char* CCatURL = "UI\\GameScreen\\Raven\\Cat.ani";

    // --- What the game screen asks (TRavenAid) ---
    bool CanHint() override { return CanDoHint(); }
    bool IsHit(TGPoint P) override { return Hit(P); }
    // A hint for Object, resolved as the automatic mode does, marked with a spark.
    void FlyTo(TGameObject* Object) override { HintGameObject(Object, hgomAutomatic, true); }
    // Not flying a hint: a hint state of the game screen ends then.
    bool IsIdleOrAway() override;
    void KillSparks() override;
    void StealLamp() override;
    void ShowAtOnce() override { AppearImmediately(); }
    bool CanTakeHint() override;
    bool HasHints() override;
    void AddHint() override;
    void HintFinishedFlying() override { SignalHintFinishedFlying(); }
    // One frame of Elapsed ms.
    void Update(int Elapsed) override;
    // The flying raven, the cat and the sparks, in screen space over the interface (the perched
    // raven is drawn by its widget).
    void Draw() override;

    // --- The raven's own services ---
    bool Hit(TGPoint P);
    bool CanDoHint();
    bool CanSwitchLampObject() const { return FStatus == rsFree || FStatus == rsAwayWithoutLamp; }
    // Only while absent: the profile gets the lamp and the raven flutters in.
    void Appear();
    // The profile gets the lamp and the raven sits on its perch at once.
    void AppearImmediately();
    void HintGameObject(TGameObject* Obj, THintGameObjectMode Mode, bool AMark);
    void HintGameObjectManual(TGameObject* Obj, bool AMark) { HintGameObject(Obj, hgomManual, AMark); }
    // The hint flight to the screen point (AX, AY); only when a hint can be given. Uses a hint.
    void HintPoint(float AX, float AY, bool AMark);
    // Sparks running around Obj's rectangle ("Game\GameObjHighlight.ani", channels 0 and 1).
    void HighlightPuzzle(TGameObject* Obj);
    // A spark at the screen point P.
    void ShowSpark(TGFlatVector P);
    void Croak();
    void SignalHintFinishedFlying() { FSignalHintFinishedFlying = true; }
    // Reads "HintRefillTime" and "LampReturnTime" from "Misc.cfg".
    void Setup();

    TRavenStatus GetStatus() const { return FStatus; }
    void SetStatus(TRavenStatus Value) { FStatus = Value; }
    TGameScreen& GetScreen() const { return FScreen; }
    TStateQueue* GetStateQueue() const { return FStateQueue; }
    TStateQueue* GetAdditionalStateQueue() const { return FAdditionalStateQueue; }
    TStateQueue* GetCatStateQueue() const { return FCatStateQueue; }
    // The times of "Misc.cfg"; a missing one is a data error when it is asked for, and a minute
    // (the refill) or half a minute (the lamp) is taken instead.
    int GetHintRefillTime() const;
    int GetLampReturnTime() const;
    bool GetSignal() const { return FSignalHintFinishedFlying; }
    void ClearSignal() { FSignalHintFinishedFlying = false; }
    int GetSparkCount() const { return int(FSparkList.size()); }
    // The running spark or highlight at Index (0 = the oldest); its matrix places it.
    TGSymbol* GetSpark(int Index) const { return FSparkList.at(std::size_t(Index)); }
    bool GetLampOperates() const { return FLampOperates; }
    void SwitchLamp(bool Operates);

    // --- The raven's picture ---
    // Offset from the perch (screen pixels) and turn (radians about X, Y, Z: heading, the turn
    // into flight, unused).
    TGFlatVector RavenTranslation;
    TGVector RavenRotation;
    // 0..1: how opaque the raven is drawn.
    float Opacity = 1;
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    // The centre of the perch on the screen (the raven widget's, where its flights start and end;
    // above the lamp when the window lacks it).
    TGFlatVector GetPerchCentre() const;
    // Where the raven is drawn now (perch plus offset).
    TGFlatVector GetPosition() const { return GetPerchCentre() + RavenTranslation; }
    // The model animation the raven plays (its 2D stand-in shows), and the cat's ("" : none).
    const std::string& GetAnimationName() const { return FAnimationName; }
    const std::string& GetCatAnimationName() const { return FCatAnimationName; }
    // Starts the named animation of the raven; its length in ms (0 for the flight's loop).
    int PlayAnimation(const std::string& Name);
    int PlayCatAnimation(const std::string& Name);
    // The 2D animation and length (ms; 0: a loop) for a model animation name.
    static std::pair<const char*, int> AnimationOf(const std::string& Name);
    // Where the cat is drawn (its paws) and whether it shows.
    bool IsCatShown() const { return !FCatAnimationName.empty(); }
    TGFlatVector GetCatPosition() const;
    // The flight direction the picture faces (x < 0: left, as perched) and its tilt.
    void SetHeading(TGFlatVector Direction, float Straighten);

    // Milliseconds.
    static constexpr int CCrossFade = 250;
    static constexpr int CTurnTime = 2000;
    static constexpr int CAcceptPause = 1600;
    static constexpr int CCatLead = 1000;
    // Used when "Misc.cfg" lacks the times (after the data error).
    static constexpr int CDefaultHintRefillTime = 60000;
    static constexpr int CDefaultLampReturnTime = 30000;

private:
    TGWidget* RavenWidget() const;
    // The animation of the resource library at URL; null, told once per URL, when there is none.
    TGAnimation* FindPicture(const std::string& URL);
    TGWidget* FindWidget(const char* Path) const;
    void UpdateUI();
    void QueueIdleAnimation();
    void BlinkEyes();
    // Draws the raven's picture with the point of its box at (0.5, PivotY) of its extent on At:
    // perched pictures stand on it (1), flying ones are centred on it (0.5).
    void DrawRavenAt(TGFlatVector At, float PivotY);
    void DrawPerched(TGWidget* Sender);
    bool IsFlying() const;
    int RequiredTime(const char* Name, int Value, int Default) const;
    // Gives the raven's symbol the picture of the animation played, from its start when it has
    // just started.
    void PrepareRavenSymbol();
    void AddHintToProfile(int Count);

    TGameScreen& FScreen;
    TRavenStatus FStatus = rsUnknown;
    TRavenStatus FUICachedStatus = rsUnknown;
    std::vector<TGSymbol*> FSparkList;  // owned
    TStateQueue* FStateQueue;           // owned
    TStateQueue* FAdditionalStateQueue; // owned
    TStateQueue* FCatStateQueue;        // owned
    bool FSignalHintFinishedFlying = false;
    bool FLampOperates = true;
    bool FEnabled = true;
    int FHintRefillTime = -1; // -1: not in "Misc.cfg"
    int FLampReturnTime = -1;
    int FCfgLine = 0;
    TGSymbol* FRavenSymbol; // owned
    TGSymbol* FCatSymbol;   // owned
    std::string FAnimationName;
    std::string FShownURL;
    bool FAnimationStarted = false;
    std::set<std::string> FReportedMissing;
    std::string FCatAnimationName;
    int FCatTime = 0;
    int FCatLength = 0;
    float FFacing = -1; // -1: left (as perched), 1: right
    float FTilt = 0;    // degrees
};
