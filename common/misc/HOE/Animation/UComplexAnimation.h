#pragma once
// Complex animations: long 2D animations (cut scenes inside a location, the intro, cinematics,
// the player's study) that hold at chosen places until the player clicks, loop a section a given
// number of times, play further animations on top of themselves while they loop, and start side
// animations that run beside them. The animation document marks all of this up itself, in two
// text channels (TGLiveText) found by caption, letter case ignored (the last one counts when
// several match):
//
//   "Loops"           Alpha: loop sections. The keys with a value of 1 or more belong to a
//                     section; a key below 1 ends the section before it. A section runs from its
//                     first key to its last key before the ending key.
//                     Data: scripts. Each key's text is a list of lines run once when the clock
//                     passes the key's time:
//                       "Add:[ID]NAME" or "Add:NAME"  start a side animation (a copy of the
//                                                     animation resource NAME), known as ID
//                       "Continue:[ID]"               leave the current loop of side animation ID
//                                                     (every side animation of that identifier)
//                       "MaxLoops:[N]"                leave the current loop after N wraps
//                       NAME                          play a copy of NAME on top, inside the
//                                                     current loop
//                     A prefix counts only when something follows it; letter case counts.
//   "ClickToContinue" Alpha: a click leaves the current loop while the value at the clock is 1
//                     or more.
//
// TComplexAnimation reads the markup while the animation plays and drives the animation's inner
// loop. It does not advance or draw the main animation, which its owner keeps updating and
// drawing as usual: it advances and draws what it added. Main thread only.

#include "UGObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGAnimation;
class TGLiveText;
class TGResourceLibrary;

// The markup channel of Animation captioned Caption (letter case ignored; the last of several),
// or null.
TGLiveText* FindComplexAnimationMarkup(const TGAnimation* Animation, std::string_view Caption);

class TComplexAnimation : public TGObject {
    TG_CLASS(TComplexAnimation, TGObject)
    // Main is borrowed: the owner keeps it, updates and draws it; the controller only sets its
    // inner loop. When Main is freed first the controller forgets it and everything it added,
    // and does nothing from then on. Scripts look animation names up in Library, or, when it is
    // null, in the application's resource library at the time of the lookup.
    TComplexAnimation(TGObject* AOwner, TGAnimation* Main, TGResourceLibrary* Library = nullptr);
    ~TComplexAnimation() override;

    // Bounds for documents whose scripts start themselves (or each other) again: animations
    // played on top of each other, and side animations started by side animations. A script
    // line that would go beyond raises "Animation \"%s\" nests animations too deeply".
    static constexpr int CMaxLevels = 32;
    static constexpr int CMaxSideDepth = 16;

    static constexpr const char* CLoopsCaption = "Loops";
    static constexpr const char* CClickToContinueCaption = "ClickToContinue";

    // Runs in this order, each step on the animation on top of the stack (the top): leaves the
    // top's loop once it wrapped as often as "MaxLoops:" allows or a skip is pending while it
    // loops; chooses the top's next loop section when its loop was left; pops the top once it
    // finished (an animation played on top, never the main one), which leaves the loop of the
    // level below; runs the scripts each level's clock has passed; advances the animations played
    // on top while the level below each loops; advances the side animations and their
    // controllers. Interval is in seconds. Nothing at all while paused.
    void Update(float Interval);
    // The animations played on top (each while the level below it loops), then every side
    // animation with what its controller added. Also while paused.
    void Draw();
    // Leaves the top's current loop when the top's click section is active at its clock.
    void Click();
    // Frees the animations played on top and lets the main animation's loop be chosen again.
    // Scripts that ran do not run again, pending skips and the loop limit stay.
    void Reset();

    bool GetPausedControl() const { return FPausedControl; }
    void SetPausedControl(bool Value) { FPausedControl = Value; }

    // Leaves the top's current loop: its next loop section is chosen at the next update.
    void Continue();
    // Takes over the main animation's loop as it stands, for an animation that was playing before
    // this controller came (a scene restored from a saved game, where the loop section chosen
    // before the game was saved is stored with the animation): an inner loop that is on and whose
    // end the clock has not passed counts as the main level's chosen section, so the scene holds
    // where it held instead of moving on to the section after it. Anything else, and a controller
    // with levels on top, is left to be chosen at the next update. Scripts are not affected.
    void KeepMainLoop();
    // Asks to leave the top's loop; the request waits while the top has no active inner loop.
    void SkipLoop() { ++FLoopSkips; }
    // Runs the lines of a script text (lines end with CR, LF or CR LF; blank lines are passed
    // over). A failing line raises and the lines after it do not run: a missing resource
    // ("Resource \"%s\" not found"), a resource that is no animation (EInvalidCast), an unknown
    // side identifier ("SubAnimation \"%s\" is not registered"), a count that is no decimal
    // integer (EConvertError), a bracket that is never closed, nesting beyond the bounds.
    void ProcessScript(std::string_view Text);

    // The main animation; null once it was freed.
    TGAnimation* GetMainAnimation() const { return FMain; }
    // Level 0 is the main animation, the levels above it the animations played on top (owned);
    // the last level is the top. No level once the main animation was freed.
    int GetLevelCount() const { return int(FAnimationsStack.size()); }
    // Raises "List index out of bounds (%d)" outside 0..LevelCount-1.
    TGAnimation* GetLevelAnimation(int Level) const;
    // Null without levels.
    TGAnimation* TopAnimation() const;
    // Whether the level's loop section has been chosen; false: it is chosen at the next update.
    bool GetLoopSet(int Level) const;
    // The time of the level's last script key that ran; -1 when none has.
    std::int32_t GetCheckTime(int Level) const;

    // Side animations (owned), with their identifiers and controllers (owned), in start order.
    int GetAdditionalCount() const { return int(FAdditionals.size()); }
    // Raise "List index out of bounds (%d)" outside 0..AdditionalCount-1.
    TGAnimation* GetAdditional(int Index) const;
    const std::string& GetAdditionalID(int Index) const;
    TComplexAnimation* GetAdditionalComplex(int Index) const;

    // Skip requests not yet served.
    std::int32_t GetLoopSkips() const { return FLoopSkips; }
    // Wraps after which the top's current loop is left; 0: no limit.
    std::int32_t GetCurrentMaxLoops() const { return FCurrentMaxLoops; }

protected:
    // Owned copies freed from outside leave the stack and the side lists.
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    struct TLevel {
        TGAnimation* Animation = nullptr;
        bool LoopSet = false;        // the level's current loop section has been chosen
        std::int32_t CheckTime = -1; // the time of the last script key run for the level
    };
    struct TAdditional {
        std::string ID;
        TGAnimation* Animation = nullptr;     // owned
        TComplexAnimation* Complex = nullptr; // owned; its main animation is Animation
    };

    void PushAnimation(TGAnimation* Animation);
    // Takes the top off the stack; the caller frees it.
    TGAnimation* PopAnimation();
    void AddAdditional(std::string_view ID, TGAnimation* Animation);
    // Every side controller of identifier ID (letter case ignored) skips its loop.
    void ContinueAdditional(std::string_view ID);
    // Sets Animation's inner loop to the first section that starts after the end of the section
    // the clock stands in (or before, when no section ends ahead of it); switches the inner loop
    // off when there is none. Without loop markup the inner loop is left alone. Clears the loop
    // limit either way.
    void SetNextLoop(TGAnimation* Animation);
    // The time of the first loop key at or after Animation's clock with a value below 1; -1.
    std::int32_t LastLoopFinish(TGAnimation* Animation) const;
    // Runs, in key order, the script keys the level's clock has passed since the last one run.
    void CheckForScripts(int Level, TGAnimation* Animation);
    // Raises the nesting error when one more level (or, with Side, one more side animation)
    // would go beyond the bounds.
    void CheckNesting(std::string_view Name, bool Side) const;
    // A new copy of the animation resource Name, owned by this controller.
    TGAnimation* CopyAnimation(std::string_view Name);
    // Whether Level's animation loops now (inner loop active); false past the stack.
    bool LevelLoops(std::size_t Level) const;
    void ReleaseAll();
    void OnMainDestroyed(TGObject* Sender);

    TGAnimation* FMain;
    TGResourceLibrary* FLibrary;
    std::vector<TLevel> FAnimationsStack;
    std::vector<TAdditional> FAdditionals;
    int FSideDepth = 0; // 0 for a controller of its own, one more per side animation
    bool FPausedControl = false;
    std::int32_t FLoopSkips = 0;
    std::int32_t FCurrentMaxLoops = 0;
};

// --- The complex animation of a location ------------------------------------------------------

// What a location's complex-animation holder asks of its location and game screen.
class TComplexAnimationSite {
public:
    virtual ~TComplexAnimationSite() = default;
    // The animation the location plays as its complex animation now: the last of its complex
    // animations, in the order the location lists them, that is playing; null when none plays.
    // The location frees its animations when it stops them.
    virtual TGAnimation* GetActiveComplexAnimation() = 0;
    // Whether the location forbids skipping its scenes.
    virtual bool IsSkipAllDisallowed() = 0;
    // Shows or hides the game screen's skip-all button.
    virtual void SetSkipAllVisible(bool Visible) = 0;
};

// No complex animation, skipping forbidden, no button.
class TNullComplexAnimationSite final : public TComplexAnimationSite {
public:
    TGAnimation* GetActiveComplexAnimation() override { return nullptr; }
    bool IsSkipAllDisallowed() override { return true; }
    void SetSkipAllVisible(bool) override {}
};

// The controller of a location's active complex animation, which the location owns. It follows
// the active animation: a controller is made for it when one starts playing, made anew when
// another one becomes the active one, and freed when none plays or the animation it drives is
// freed, so that a controller never outlives its main animation. A new controller keeps the loop
// its animation already stands in (KeepMainLoop), so that a scene restored from a saved game
// while it waited for a click waits there again.
class TLocationComplexAnimation : public TGObject {
    TG_CLASS(TLocationComplexAnimation, TGObject)
    // Site is not owned and must outlive the holder (or be replaced first); null: the null site.
    explicit TLocationComplexAnimation(TGObject* AOwner = nullptr, TComplexAnimationSite* Site = nullptr,
                                       TGResourceLibrary* Library = nullptr);
    ~TLocationComplexAnimation() override;

    // Skip-all is offered while the active animation's clock lies within this margin of its ends.
    static constexpr std::int32_t CSkipAllMargin = 1000;
    // Skipping leaves the clock this long before the end, so the scene's last moment still plays.
    static constexpr std::int32_t CSkipAllLead = 100;

    void SetSite(TComplexAnimationSite* Site);

    // Once per frame after the location advanced its animations, Interval in seconds: follows the
    // active animation; shows the skip-all button while skipping is allowed and the clock stands
    // at least CSkipAllMargin ms from either end (hides it otherwise and when none plays); then
    // updates the controller.
    void Update(float Interval);
    // The controller's own drawing, when a complex animation plays; after the location's.
    void Draw();
    void Click();
    // Ends the scene: pauses the controller, switches the animation's inner loop off and moves its
    // clock CSkipAllLead ms before its end. Nothing when no complex animation plays.
    void SkipAll();

    // The controller; null when no complex animation plays.
    TComplexAnimation* GetController() const { return FController; }
    // The animation the controller drives; null with no controller.
    TGAnimation* GetAnimation() const { return FAnimation; }

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    // Drops the controller and makes one for Animation (none for null).
    void Follow(TGAnimation* Animation);
    void Drop();
    void OnAnimationDestroyed(TGObject* Sender);

    TNullComplexAnimationSite FNullSite;
    TComplexAnimationSite* FSite;
    TGResourceLibrary* FLibrary;
    TGAnimation* FAnimation = nullptr;
    TComplexAnimation* FController = nullptr; // owned
};
