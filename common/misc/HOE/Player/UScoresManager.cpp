/*
 * Implements the challenge-mode score keeper. TScoreMode::Read takes the four tuning attributes
 * once, in the constructor. After that, three clocks are advanced together by Update. FTimer sets
 * the worth of a find (GetItemScore), FComboTimer decides combos in ObjectPicked, and FGameTimer
 * gives the game time shown. ObjectPicked adds the current worth to the score, then zeroes the
 * combo clock and FTimer. Missing widgets and attributes are reported as data errors, not raised,
 * so play goes on.
 */
#include "UScoresManager.h"

#include "UGError.h"
#include "UGLabel.h"
#include "UGNumbers.h"
#include "UGWindow.h"
#include "UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char* const ScorePanelPath = "GameInterface\\Score";
const char* const ScoreLabelPath = "GameInterface\\Score\\Label";
// The document the score's tuning comes from, as data errors name it.
const char* const MiscDocument = "cfg\\Misc.cfg";
// Where the combo timer starts: far beyond any sensible ComboTime.
constexpr double ComboTimerAtStart = 100;

// Saturates instead of overflowing: a sum past the int range, such as INT_MAX plus an item's
// worth, becomes INT_MAX. Converting an out-of-range double straight to int would be undefined.
int ClampToInt(double Value) {
    return int(std::clamp<double>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ReportMissingWidget(const TGWindow& Window, const char* Path) {
    ReportDataError(Format("Widget \"%s\" not found in \"%s\"", Path, Window.GetName().c_str()));
}

} // namespace

TScoreMode TScoreMode::Read(const TGXMLNode* Element) {
    // Makes every data error reported while this scope lives name cfg\Misc.cfg.
    TGDataDocumentScope Document(MiscDocument);
    TScoreMode Mode;
    if (!Element) {
        ReportDataError("Element \"ScoreMode\" not found");
        return Mode;
    }
    // Each missing attribute is reported on its own, so one bad element can give up to four
    // errors. A missing attribute keeps its default of 0.
    const auto Has = [Element](const char* Name) {
        if (Element->HasAttr(Name)) return true;
        ReportDataError(Format("Attribute \"%s\" not found", Name));
        return false;
    };
    if (Has("ItemScoreMax")) Mode.ItemScoreMax = Element->GetIntAttr("ItemScoreMax");
    if (Has("ItemScoreMin")) Mode.ItemScoreMin = Element->GetIntAttr("ItemScoreMin");
    if (Has("ItemScoreTime")) Mode.ItemScoreTime = Element->GetFloatAttr("ItemScoreTime");
    if (Has("ComboTime")) Mode.ComboTime = Element->GetFloatAttr("ComboTime");
    return Mode;
}

TScoresManager::TScoresManager(TGObject* AOwner, TGWindow* Window, bool ChallengeMode,
                               const TGXMLNode* ScoreMode)
    : TGObject(AOwner), FWindow(Window), FMode(TScoreMode::Read(ScoreMode)) {
    // Reset puts the combo clock at ComboTimerAtStart and RestartTimer zeroes FTimer, so a find
    // made at once is worth ItemScoreMax.
    Reset();
    RestartTimer();
    if (!FWindow) return;
    if (TGWidget* Panel = FWindow->FindWidget(ScorePanelPath))
        Panel->SetVisible(ChallengeMode);
    else
        ReportMissingWidget(*FWindow, ScorePanelPath);
}

void TScoresManager::Reset() {
    FComboTimer = ComboTimerAtStart;
    FScore = 0;
    FCombos = 0;
    FCoins = 0;
    FHints = 0;
    FGameTimer = 0;
}

void TScoresManager::RestartTimer() {
    FTimer = 0;
}

TGLabel* TScoresManager::FindLabel() {
    if (!FWindow) return nullptr;
    // A widget at that path that is not a TGLabel counts as missing too.
    if (auto* Label = dynamic_cast<TGLabel*>(FWindow->FindWidget(ScoreLabelPath))) return Label;
    // Reported once: the label is looked for every frame.
    if (!FLabelReported) ReportMissingWidget(*FWindow, ScoreLabelPath);
    FLabelReported = true;
    return nullptr;
}

void TScoresManager::Update(float Interval) {
    // The clocks advance before the text is built, so the label shows the worth as of the end of
    // this frame.
    FTimer += Interval;
    FGameTimer += Interval;
    FComboTimer += Interval;
    if (TGLabel* Label = FindLabel()) Label->SetData(Format("%d\r%d", FScore, GetItemScore()));
}

int TScoresManager::GetItemScore() const {
    // The share of the way from ItemScoreMax down to ItemScoreMin still left. Without a positive
    // ItemScoreTime the fall is immediate (a quotient would be NaN or negative).
    double Left;
    if (FMode.ItemScoreTime > 0)
        Left = 1 - std::clamp(FTimer / FMode.ItemScoreTime, 0.0, 1.0);
    else
        Left = FTimer > 0 ? 0 : 1;
    // Works in double, so that Max - Min cannot overflow int. Example: Max 100, Min 20, Time 10
    // and FTimer 2.5 give Left 0.75, and 80 * 0.75 + 20 = 80.
    const double Score = (double(FMode.ItemScoreMax) - FMode.ItemScoreMin) * Left + FMode.ItemScoreMin;
    return ClampToInt(double(Round(Score)));
}

void TScoresManager::ObjectPicked() {
    // Compares the combo clock before it is zeroed below, so it measures the time since the
    // previous find.
    if (FMode.ComboTime > FComboTimer) ++FCombos;
    // The worth is read before RestartTimer, so the find earns what it was worth at this moment,
    // not ItemScoreMax.
    FScore = ClampToInt(double(FScore) + GetItemScore());
    FComboTimer = 0;
    RestartTimer();
}

std::string TScoresManager::GetGameTime() const {
    // Bounded so that no absurd interval makes the conversion overflow.
    const double Whole = std::floor(std::clamp(FGameTimer, 0.0, 1e15));
    // A NaN timer compares false here and shows 0:00; std::clamp does not bound NaN, so the guard
    // keeps it from the cast.
    const long long Seconds = FGameTimer > 0 ? static_cast<long long>(Whole) : 0;
    return Format("%lld:%02lld", Seconds / 60, Seconds % 60);
}

// Exposes the counters, the game-time text and the current worth as read-only properties, and
// Reset as a callable method.
TG_DEFINE_CLASS_DESC(TScoresManager, B.Property("Score", &TScoresManager::GetScore)
                                         .Property("Combos", &TScoresManager::GetCombos)
                                         .Property("Coins", &TScoresManager::GetCoins)
                                         .Property("Hints", &TScoresManager::GetHints)
                                         .Property("GameTime", &TScoresManager::GetGameTime)
                                         .Property("ItemScore", &TScoresManager::GetItemScore)
                                         .Method("Reset", &TScoresManager::Reset))
