/*
 * Drives a stack of nested animations from scripts and loop marks carried by a marker text channel
 * in each animation. Level 0 is the followed main animation and is never freed here. The levels
 * above are library copies that scripts push; each plays only while the level below holds an
 * internal loop, and when a copy finishes it is popped so the level below moves to its next loop
 * section. Side animations added by scripts each get a nested controller of their own.
 * TLocationComplexAnimation builds and drops a controller as the site's active animation changes.
 */
#include "UComplexAnimation.h"

#include "UGAnimation.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGLiveText.h"
#include "UGResourceLibrary.h"
#include "UGUtils.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

constexpr std::string_view CAddPrefix = "Add:";
constexpr std::string_view CContinuePrefix = "Continue:";
constexpr std::string_view CMaxLoopsPrefix = "MaxLoops:";

// An inactive loop with zero bounds, set wherever a held loop is to be removed.
TGAnimationInternalLoop NoLoop() {
    return TGAnimationInternalLoop::Make(false, 0, 0);
}

// Lines end with CR, LF or CR LF; a text ending with a line break has no empty last line.
std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> Lines;
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t End = Text.find_first_of("\r\n", Start);
        if (End == std::string_view::npos) {
            Lines.push_back(Text.substr(Start));
            break;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
        // A CR directly followed by LF is one break: "a\r\nb\n" gives "a" and "b", while "a\n\nb"
        // keeps its empty middle line.
        if (Text[End] == '\r' && Start < Text.size() && Text[Start] == '\n') ++Start;
    }
    return Lines;
}

bool IsBlank(std::string_view Line) {
    // An empty line is blank too, because all_of holds on no characters. Only spaces and tabs
    // count, so a line of other whitespace is read as a command.
    return std::all_of(Line.begin(), Line.end(), [](char C) { return C == ' ' || C == '\t'; });
}

// The line's rest after Prefix when Line starts with Prefix (letter case counts) and something
// follows it.
std::optional<std::string_view> AfterPrefix(std::string_view Line, std::string_view Prefix) {
    // The strict size test rejects a line that equals the prefix, so a bare "Add:" matches no
    // prefix and is taken as a level name.
    if (Line.size() <= Prefix.size() || Line.substr(0, Prefix.size()) != Prefix) return std::nullopt;
    return Line.substr(Prefix.size());
}

// A rest that begins with "[" carries the text up to the first "]" (Bracketed) and what follows
// it (After). A bracket that is never closed raises: the line cannot be meant as written.
struct TBracketed {
    std::optional<std::string_view> Bracketed;
    std::string_view After;
};
TBracketed SplitBracket(std::string_view Rest, std::string_view Line) {
    if (Rest.empty() || Rest.front() != '[') return {std::nullopt, Rest};
    const std::size_t Close = Rest.find(']');
    if (Close == std::string_view::npos)
        throw Error(
            Format("Unclosed bracket in animation script line \"%.*s\"", int(Line.size()), Line.data()));
    // "[Smoke]Fire" gives Bracketed "Smoke" and After "Fire"; "[]Fire" gives an empty Bracketed,
    // which still counts as present.
    return {Rest.substr(1, Close - 1), Rest.substr(Close + 1)};
}

// A decimal integer: an optional sign and digits, nothing else.
std::int32_t DecimalToInt(std::string_view Text) {
    std::string_view Digits = Text;
    // from_chars accepts a leading minus but not a plus, so one plus is stripped here, and the
    // last test below then rejects "+-5".
    if (!Digits.empty() && Digits.front() == '+') Digits.remove_prefix(1);
    std::int32_t Value = 0;
    const auto [End, Status] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
    // Digits.empty() is tested first, so front() is never read on empty text. A value outside
    // int32 or trailing text such as "5x" makes this raise the same error.
    if (Digits.empty() || Status != std::errc() || End != Digits.data() + Digits.size() ||
        (Text.front() == '+' && Digits.front() == '-'))
        throw EConvertError(Format("'%.*s' is not a valid integer value", int(Text.size()), Text.data()));
    return Value;
}

} // namespace

TGLiveText* FindComplexAnimationMarkup(const TGAnimation* Animation, std::string_view Caption) {
    if (!Animation) return nullptr;
    TGLiveText* Found = nullptr;
    // Every channel is scanned, so the last one with a matching caption wins; the result is null
    // when none matches.
    for (int I = 0; I < Animation->GetCount(); ++I)
        if (auto* Text = dynamic_cast<TGLiveText*>(Animation->GetChannel(I));
            Text && SameText(Text->GetCaption(), Caption))
            Found = Text;
    return Found;
}

// --- TComplexAnimation ------------------------------------------------------------------------

TComplexAnimation::TComplexAnimation(TGObject* AOwner, TGAnimation* Main, TGResourceLibrary* Library)
    : TGObject(AOwner), FMain(Main), FLibrary(Library) {
    // Without a main there is no level 0, and Update and Draw then return at once.
    if (!FMain) return;
    Subscribe(FMain, &TGObject::NotifyDestroy, this, &TComplexAnimation::OnMainDestroyed);
    PushAnimation(FMain);
}

TComplexAnimation::~TComplexAnimation() {
    // FMain is already null once its destruction has been notified, and then there is nothing to
    // unsubscribe.
    if (FMain) UnSubscribe(TGNotification::Of(FMain, &TGObject::NotifyDestroy));
    ReleaseAll();
}

void TComplexAnimation::ReleaseAll() {
    // The lists are emptied first, so that the copies going do not find themselves in them.
    std::vector<TLevel> Levels;
    std::vector<TAdditional> Sides;
    Levels.swap(FAnimationsStack);
    Sides.swap(FAdditionals);
    // Each side's controller is freed before its animation. Levels are then freed from the top
    // down to level 1; level 0, the main, is never freed here.
    for (auto Side = Sides.rbegin(); Side != Sides.rend(); ++Side) {
        Free(Side->Complex);
        Free(Side->Animation);
    }
    for (std::size_t L = Levels.size(); L > 1; --L)
        Free(Levels[L - 1].Animation);
}

void TComplexAnimation::OnMainDestroyed(TGObject* Sender) {
    if (Sender != FMain) return;
    FMain = nullptr;
    ReleaseAll();
}

void TComplexAnimation::OwnedObjectDestroyed(TGObject* Object) {
    // Starts at 1 because level 0 is the main, which this object does not free.
    for (std::size_t L = 1; L < FAnimationsStack.size(); ++L) {
        if (FAnimationsStack[L].Animation != Object) continue;
        // What played inside the freed level's loop goes with it; the level below leaves its loop.
        std::vector<TGAnimation*> Above;
        for (std::size_t K = L + 1; K < FAnimationsStack.size(); ++K)
            Above.push_back(FAnimationsStack[K].Animation);
        // The stack is cut before the levels above are freed, so their own destruction notices
        // find nothing. With levels 0..3 and level 2 destroyed, for example, levels 0..1 remain,
        // level 3 is freed, and level 1 picks a new loop section at the next update.
        FAnimationsStack.resize(L);
        FAnimationsStack.back().LoopSet = false;
        for (TGAnimation* Animation : Above)
            Free(Animation);
        break;
    }
    for (std::size_t K = 0; K < FAdditionals.size(); ++K) {
        const TAdditional Side = FAdditionals[K];
        if (Side.Animation != Object && Side.Complex != Object) continue;
        // The entry is erased before its partner is freed, so the partner's notice finds nothing
        // left. Whichever of the pair went, the other follows it.
        FAdditionals.erase(FAdditionals.begin() + std::ptrdiff_t(K));
        Free(Side.Complex != Object ? static_cast<TGObject*>(Side.Complex) : Side.Animation);
        break;
    }
    TGObject::OwnedObjectDestroyed(Object);
}

TGAnimation* TComplexAnimation::GetLevelAnimation(int Level) const {
    if (Level < 0 || Level >= GetLevelCount()) throw Error(Format("List index out of bounds (%d)", Level));
    return FAnimationsStack[std::size_t(Level)].Animation;
}

TGAnimation* TComplexAnimation::TopAnimation() const {
    return FAnimationsStack.empty() ? nullptr : FAnimationsStack.back().Animation;
}

bool TComplexAnimation::GetLoopSet(int Level) const {
    (void)GetLevelAnimation(Level);
    return FAnimationsStack[std::size_t(Level)].LoopSet;
}

std::int32_t TComplexAnimation::GetCheckTime(int Level) const {
    (void)GetLevelAnimation(Level);
    return FAnimationsStack[std::size_t(Level)].CheckTime;
}

TGAnimation* TComplexAnimation::GetAdditional(int Index) const {
    if (Index < 0 || Index >= GetAdditionalCount())
        throw Error(Format("List index out of bounds (%d)", Index));
    return FAdditionals[std::size_t(Index)].Animation;
}

const std::string& TComplexAnimation::GetAdditionalID(int Index) const {
    (void)GetAdditional(Index);
    return FAdditionals[std::size_t(Index)].ID;
}

TComplexAnimation* TComplexAnimation::GetAdditionalComplex(int Index) const {
    (void)GetAdditional(Index);
    return FAdditionals[std::size_t(Index)].Complex;
}

void TComplexAnimation::PushAnimation(TGAnimation* Animation) {
    // CheckTime starts at -1 so that a script key at time 0 still runs. LoopSet false makes the
    // next Update choose a loop section for the level.
    FAnimationsStack.push_back({Animation, false, -1});
}

TGAnimation* TComplexAnimation::PopAnimation() {
    TGAnimation* Top = FAnimationsStack.back().Animation;
    FAnimationsStack.pop_back();
    return Top;
}

void TComplexAnimation::Continue() {
    // Clearing LoopSet makes the next Update replace the top's loop with the following section.
    if (!FAnimationsStack.empty()) FAnimationsStack.back().LoopSet = false;
}

void TComplexAnimation::KeepMainLoop() {
    // Acts only while the main is alone on the stack. If the main already holds an active loop
    // whose end its clock has not passed, LoopSet is marked so that Update keeps that loop instead
    // of choosing one.
    if (FAnimationsStack.size() != 1) return;
    const TGAnimationInternalLoop& Loop = FMain->GetInternalLoop();
    if (Loop.Active && FMain->GetElapsedTime() <= Loop.TimeTo) FAnimationsStack.front().LoopSet = true;
}

bool TComplexAnimation::LevelLoops(std::size_t Level) const {
    // True when the level exists and its animation holds an active internal loop; levels above it
    // play only while this holds.
    return Level < FAnimationsStack.size() && FAnimationsStack[Level].Animation->GetInternalLoop().Active;
}

void TComplexAnimation::Update(float Interval) {
    if (FPausedControl || FAnimationsStack.empty()) return;
    const std::size_t I = FAnimationsStack.size() - 1;
    TGAnimation* Top = FAnimationsStack[I].Animation;
    // A cap set by a script's MaxLoops: once the top has looped that many times, the cap returns
    // to 0 and the top moves on as by Continue.
    if (Top->GetInternalLoop().Active && FCurrentMaxLoops > 0 &&
        Top->GetInternalLoopCounter() >= FCurrentMaxLoops) {
        FCurrentMaxLoops = 0;
        Continue();
    }
    // Each pending skip drops the top's active loop and forces a new section choice just below.
    if (FLoopSkips > 0 && Top->GetInternalLoop().Active) {
        Top->SetInternalLoop(NoLoop());
        --FLoopSkips;
        FAnimationsStack[I].LoopSet = false;
    }
    if (!FAnimationsStack[I].LoopSet) {
        FAnimationsStack[I].LoopSet = true;
        SetNextLoop(Top);
    }
    // Only copies are popped, never level 0; the level below then chooses its next section at the
    // next update.
    if (I > 0 && Top->IsFinished()) {
        Free(PopAnimation());
        FAnimationsStack.back().LoopSet = false;
    }
    // Scripts may push levels: those wait for the next update to run their own scripts.
    const std::size_t Levels = FAnimationsStack.size();
    for (std::size_t L = 0; L < Levels && L < FAnimationsStack.size(); ++L)
        CheckForScripts(int(L), FAnimationsStack[L].Animation);
    // Level 0 is not advanced here. Each copy advances only while the level beneath it loops, and
    // the walk stops at the first level whose parent does not loop.
    for (std::size_t L = 1; L < FAnimationsStack.size() && LevelLoops(L - 1); ++L)
        FAnimationsStack[L].Animation->Update(Interval);
    for (std::size_t K = 0; K < FAdditionals.size(); ++K) {
        const TAdditional Side = FAdditionals[K];
        Side.Animation->Update(Interval);
        Side.Complex->Update(Interval);
    }
}

void TComplexAnimation::Draw() {
    // Follows the same walk as Update, so level 0 is not drawn here.
    for (std::size_t L = 1; L < FAnimationsStack.size() && LevelLoops(L - 1); ++L)
        FAnimationsStack[L].Animation->Draw();
    for (std::size_t K = 0; K < FAdditionals.size(); ++K) {
        const TAdditional Side = FAdditionals[K];
        Side.Animation->Draw();
        Side.Complex->Draw();
    }
}

void TComplexAnimation::Click() {
    TGAnimation* Top = TopAnimation();
    const TGLiveText* Markup = FindComplexAnimationMarkup(Top, CClickToContinueCaption);
    // Continues only once the top's click-to-continue text is fully opaque at the current time;
    // clicks made before that do nothing.
    if (Markup && Markup->GetAlphaSeq()->GetRealValue(Top->GetElapsedTime()) >= 1) Continue();
}

void TComplexAnimation::Reset() {
    // Frees every copy down to the main; the main then picks a loop section afresh at the next
    // update.
    while (FAnimationsStack.size() > 1)
        Free(PopAnimation());
    if (!FAnimationsStack.empty()) FAnimationsStack.front().LoopSet = false;
}

std::int32_t TComplexAnimation::LastLoopFinish(TGAnimation* Animation) const {
    const TGLiveText* Markup = FindComplexAnimationMarkup(Animation, CLoopsCaption);
    if (!Markup) return -1;
    const TGRealEnv* Alpha = Markup->GetAlphaSeq();
    const std::int32_t Now = Animation->GetElapsedTime();
    // The first key at or after the clock whose alpha is below 1; the result is -1 without markup
    // or without such a key.
    for (const TGVarTerm& Term : Alpha->GetTerms())
        if (Term.Time >= Now && Alpha->GetRealValue(Term.Time) < 1) return Term.Time;
    return -1;
}

void TComplexAnimation::SetNextLoop(TGAnimation* Animation) {
    FCurrentMaxLoops = 0;
    const TGLiveText* Markup = FindComplexAnimationMarkup(Animation, CLoopsCaption);
    if (!Markup) return;
    const TGRealEnv* Alpha = Markup->GetAlphaSeq();
    const std::int32_t Now = Animation->GetElapsedTime();
    // The end of the section the clock stands in: its keys come before it and are passed over.
    const std::int32_t Finished = LastLoopFinish(Animation);
    const std::vector<TGVarTerm>& Terms = Alpha->GetTerms();
    std::optional<std::int32_t> Start, Finish;
    // Alpha keys 0:0, 100:1, 200:1, 300:0, 400:1, 500:1, 600:0 with the clock at 0 give Finished
    // 0, then Start 100 and Finish 200, since the key after 200 is below 1. With the clock at 250,
    // Finished is 300 and the loop becomes 400..500. If no section ends before the last key, the
    // result is no loop.
    for (std::size_t K = 0; K + 1 < Terms.size(); ++K) {
        const std::int32_t T = Terms[K].Time;
        if (T < Now || (Finished >= 0 && T <= Finished) || Alpha->GetRealValue(T) < 1) continue;
        if (!Start) Start = T;
        if (!Finish && Alpha->GetRealValue(Terms[K + 1].Time) < 1) Finish = T;
    }
    Animation->SetInternalLoop(Finish ? TGAnimationInternalLoop::Make(true, *Start, *Finish) : NoLoop());
}

void TComplexAnimation::CheckForScripts(int Level, TGAnimation* Animation) {
    const TGLiveText* Markup = FindComplexAnimationMarkup(Animation, CLoopsCaption);
    if (!Markup) return;
    const TGWideStringSeq* Data = Markup->GetDataSeq();
    for (int K = 0; K < Data->GetCount(); ++K) {
        const std::int32_t T = Data->GetTerm(K).Time;
        // The entry is taken again for each key, because a script may push a level and push_back
        // can move the stack's storage.
        if (std::size_t(Level) >= FAnimationsStack.size()) return;
        TLevel& Entry = FAnimationsStack[std::size_t(Level)];
        // A key runs once, when its time is after CheckTime and not after the clock. With
        // CheckTime -1, clock 500 and keys at 0, 300 and 800, keys 0 and 300 run, CheckTime ends
        // at 300, and 800 waits.
        if (Entry.CheckTime >= T || T > Animation->GetElapsedTime()) continue;
        // Marked before it runs: a failing script does not run again at the next update.
        Entry.CheckTime = T;
        ProcessScript(Data->GetTerm(K).Value.AsString());
    }
}

TGAnimation* TComplexAnimation::CopyAnimation(std::string_view Name) {
    // Uses the library given at construction, else the app's. The clone is owned by this
    // controller.
    TGResourceLibrary* Library = FLibrary ? FLibrary : App ? App->GetResourceLibrary() : nullptr;
    if (!Library) throw Error(Format("Resource \"%.*s\" not found", int(Name.size()), Name.data()));
    TGResource* Resource = Library->GetResource(Name);
    auto* Template = dynamic_cast<TGAnimation*>(Resource);
    if (!Template)
        throw EInvalidCast(Format("Invalid class typecast: %s to %s", Resource->ClassName(),
                                  TGAnimation::StaticClassName()));
    return static_cast<TGAnimation*>(Template->Clone(this));
}

void TComplexAnimation::AddAdditional(std::string_view ID, TGAnimation* Animation) {
    // The nested controller takes the copy as its level 0 and so never frees it; this controller
    // frees both. The depth it carries bounds chains of side additions through CheckNesting.
    auto* Complex = new TComplexAnimation(this, Animation, FLibrary);
    Complex->FSideDepth = FSideDepth + 1;
    FAdditionals.push_back({std::string(ID), Animation, Complex});
}

void TComplexAnimation::CheckNesting(std::string_view Name, bool Side) const {
    // Checked before the copy is made, so a line over the limit clones nothing.
    if (Side ? FSideDepth < CMaxSideDepth : GetLevelCount() < CMaxLevels) return;
    throw Error(Format("Animation \"%.*s\" nests animations too deeply", int(Name.size()), Name.data()));
}

void TComplexAnimation::ContinueAdditional(std::string_view ID) {
    bool Found = false;
    // Every side with a matching ID is continued, not only the first; an ID that matches none
    // raises.
    for (const TAdditional& Side : FAdditionals)
        if (SameText(Side.ID, ID)) {
            Side.Complex->SkipLoop();
            Found = true;
        }
    if (!Found) throw Error(Format("SubAnimation \"%.*s\" is not registered", int(ID.size()), ID.data()));
}

void TComplexAnimation::ProcessScript(std::string_view Text) {
    for (const std::string_view Line : SplitLines(Text)) {
        if (IsBlank(Line)) continue;
        // "Add:[Smoke]Fire" adds a copy of Fire as side "Smoke", and "Add:Fire" adds it with an
        // empty ID. "Continue:[Smoke]" continues those sides. "MaxLoops:[3]" caps loops at 3, and
        // an unbracketed rest clears the cap. Any other line pushes a copy of the resource it
        // names as a new level.
        if (const auto Rest = AfterPrefix(Line, CAddPrefix)) {
            const TBracketed Parts = SplitBracket(*Rest, Line);
            CheckNesting(Parts.After, true);
            TGAnimation* Copy = CopyAnimation(Parts.After);
            AddAdditional(Parts.Bracketed.value_or(std::string_view()), Copy);
        } else if (const auto ContinueRest = AfterPrefix(Line, CContinuePrefix)) {
            ContinueAdditional(SplitBracket(*ContinueRest, Line).Bracketed.value_or(std::string_view()));
        } else if (const auto MaxLoopsRest = AfterPrefix(Line, CMaxLoopsPrefix)) {
            const TBracketed Parts = SplitBracket(*MaxLoopsRest, Line);
            FCurrentMaxLoops = Parts.Bracketed ? DecimalToInt(*Parts.Bracketed) : 0;
        } else {
            CheckNesting(Line, false);
            PushAnimation(CopyAnimation(Line));
        }
    }
}

// --- TLocationComplexAnimation ----------------------------------------------------------------

TLocationComplexAnimation::TLocationComplexAnimation(TGObject* AOwner, TComplexAnimationSite* Site,
                                                     TGResourceLibrary* Library)
    : TGObject(AOwner), FSite(Site ? Site : &FNullSite), FLibrary(Library) {}

TLocationComplexAnimation::~TLocationComplexAnimation() {
    Drop();
}

void TLocationComplexAnimation::SetSite(TComplexAnimationSite* Site) {
    FSite = Site ? Site : &FNullSite;
}

void TLocationComplexAnimation::Drop() {
    // FController is cleared before the free so that OwnedObjectDestroyed and any nested Drop see
    // it as gone and do not free it twice.
    if (TComplexAnimation* Controller = FController) {
        FController = nullptr;
        Free(Controller);
    }
    if (FAnimation) {
        UnSubscribe(TGNotification::Of(FAnimation, &TGObject::NotifyDestroy));
        FAnimation = nullptr;
    }
}

void TLocationComplexAnimation::Follow(TGAnimation* Animation) {
    Drop();
    if (!Animation) return;
    FAnimation = Animation;
    Subscribe(FAnimation, &TGObject::NotifyDestroy, this, &TLocationComplexAnimation::OnAnimationDestroyed);
    // Each followed animation gets a fresh controller owned by this object.
    FController = new TComplexAnimation(this, FAnimation, FLibrary);
    // A scene the location restored from a saved game holds in the loop it held in when saved; a
    // scene that just started has no loop on yet, and its first section is chosen as usual.
    FController->KeepMainLoop();
}

void TLocationComplexAnimation::OnAnimationDestroyed(TGObject* Sender) {
    if (Sender == FAnimation) Drop();
}

void TLocationComplexAnimation::OwnedObjectDestroyed(TGObject* Object) {
    // Lets Update notice a controller freed from elsewhere and follow the animation again.
    if (Object == FController) FController = nullptr;
    TGObject::OwnedObjectDestroyed(Object);
}

void TLocationComplexAnimation::Update(float Interval) {
    TGAnimation* Active = FSite->GetActiveComplexAnimation();
    // With no active animation, skip-all is hidden and the controller dropped, so the next active
    // animation is followed afresh.
    if (!Active) {
        FSite->SetSkipAllVisible(false);
        Drop();
        return;
    }
    // Held in 64 bits so that Total minus the margin cannot overflow. Skip-all shows only when it
    // is allowed and the clock lies at least the margin from both ends.
    const std::int64_t Elapsed = Active->GetElapsedTime();
    const std::int64_t Total = Active->GetTotalTime();
    FSite->SetSkipAllVisible(!FSite->IsSkipAllDisallowed() && Elapsed >= CSkipAllMargin &&
                             Elapsed <= Total - CSkipAllMargin);
    // A changed active animation, or a controller freed elsewhere, rebuilds the controller before
    // it updates.
    if (Active != FAnimation || !FController) Follow(Active);
    FController->Update(Interval);
}

void TLocationComplexAnimation::Draw() {
    if (FController) FController->Draw();
}

void TLocationComplexAnimation::Click() {
    if (FController) FController->Click();
}

void TLocationComplexAnimation::SkipAll() {
    if (!FController || !FAnimation) return;
    // The controller is paused so that its loop choice does not put a loop back; the main then
    // loses its loop and jumps to CSkipAllLead before its end.
    FController->SetPausedControl(true);
    FAnimation->SetInternalLoop(NoLoop());
    // Never backwards: a clock already in the last moment stays where it is.
    const std::int32_t Target =
        std::max<std::int32_t>(FAnimation->GetElapsedTime(), FAnimation->GetTotalTime() - CSkipAllLead);
    FAnimation->SetElapsedTime(Target);
}
