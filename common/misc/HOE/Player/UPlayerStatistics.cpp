/*
 * Keeps the player's statistics log. Every registration goes through Add, which puts the play time
 * from the installed statistics host in front of the line and turns line breaks into blanks. The
 * host lives in a slot that falls back to TNullStatisticsHost, so entries can be logged with no
 * profile current and are then stamped "00:00". SaveToXML ends every line with CR LF, and
 * LoadFromXML splits at CR LF, LF or CR, so entries written by Add read back unchanged.
 */
#include "UPlayerStatistics.h"
#include "UServiceSlot.h"

#include "UGError.h"
#include "UGNumbers.h"
#include "UGXMLNode.h"
#include "UGameObject.h"

#include <algorithm>

namespace {

TServiceSlot<TStatisticsHost, TNullStatisticsHost> Host;

// This is the spelling used for the screen mode in the options line.
const char* BoolText(bool Value) {
    return Value ? "True" : "False";
}

} // namespace

TStatisticsHost& GetStatisticsHost() {
    return Host.Get();
}

TStatisticsHost* SetStatisticsHost(TStatisticsHost* Installed) {
    return Host.Set(Installed);
}

std::string TPlayerStatistics::GetPlayTime() {
    const double Seconds = GetStatisticsHost().GetPlayTime();
    // Round answers 0 for NaN and infinities; a negative time (a damaged profile) is no time.
    const long long Whole = Seconds > 0 ? static_cast<long long>(Round(Seconds)) : 0;
    // Minutes are not folded into hours: 65 seconds gives "01:05" and 6000 seconds gives "100:00".
    return Format("%02lld:%02lld", Whole / 60, Whole % 60);
}

void TPlayerStatistics::Add(std::string_view Fmt, std::span<const TGFormatArg> Args) {
    // The play time is taken before formatting, so each entry is stamped with the time of the
    // call. If FormatArgs raises, the exception leaves before anything is pushed.
    std::string Line = GetPlayTime() + ": " + FormatArgs(Fmt, Args);
    // The saved form is one entry per line; a break inside an entry would split it on reading.
    std::replace_if(
        Line.begin(), Line.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
    FLog.push_back(std::move(Line));
}

void TPlayerStatistics::RegisterGameExit() {
    Add("EXIT GAME");
}

void TPlayerStatistics::RegisterHintPickup(const std::string& LocationID) {
    Add("%s: Raven picked", {LocationID});
}

void TPlayerStatistics::RegisterHintUse(const std::string& LocationID, const TGameObject* Obj) {
    // A null Obj logs "[none]" instead of an object ID.
    Add("%s: Raven used to find object [%s]", {LocationID, Obj ? Obj->GetID() : std::string("none")});
}

void TPlayerStatistics::RegisterLocationActivation(const std::string& LocationID) {
    Add("%s: ACTIVATE", {LocationID});
}

void TPlayerStatistics::RegisterLocationDeactivation(const std::string& LocationID) {
    Add("%s: DEACTIVATE", {LocationID});
}

void TPlayerStatistics::RegisterOptionsChange(bool OldFullScreen, bool NewFullScreen, int OldSound,
                                              int NewSound, int OldMusic, int NewMusic) {
    Add("OPTIONS CHANGED: Fullscreen %s->%s, Sound volume %d->%d, Music volume %d->%d",
        {BoolText(OldFullScreen), BoolText(NewFullScreen), OldSound, NewSound, OldMusic, NewMusic});
}

// Both IDs are ignored; the casts only silence unused-parameter warnings.
void TPlayerStatistics::RegisterLocationChange(const std::string& OldLocationID,
                                               const std::string& NewLocationID) {
    (void)OldLocationID;
    (void)NewLocationID;
}

void TPlayerStatistics::LoadFromXML(const TGXMLNode& Node) {
    // Earlier entries are dropped even when the element's text is empty.
    FLog.clear();
    const std::string& Text = Node.GetText();
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t Break = Text.find_first_of("\r\n", Start);
        if (Break == std::string::npos) {
            FLog.push_back(Text.substr(Start));
            break;
        }
        FLog.push_back(Text.substr(Start, Break - Start));
        // A CR directly followed by LF is skipped as one break, and a lone CR or LF as one. For
        // "a\r\nb\nc": Break 1 gives "a" and Start 3; Break 4 gives "b" and Start 5; no further
        // break is found, so "c" is pushed. For "a\r\n", Start reaches the size and no empty line
        // is added.
        Start = Break + (Text[Break] == '\r' && Break + 1 < Text.size() && Text[Break + 1] == '\n' ? 2 : 1);
    }
}

TGPtr<TGXMLNode> TPlayerStatistics::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("Statistics"));
    std::string Text;
    for (const std::string& Line : FLog)
        Text += Line + "\r\n";
    Node->SetText(Text);
    return Node;
}
