/*
 * Converts a profile's brief information to and from a "BriefPlayerInfo" element and its text. The
 * base writes its fixed attributes, then lets descendants add theirs through SaveOwnAttributes.
 * TBriefPlayerInfo extends loading and saving with story state, play time, the language and a
 * "Statistics" child held by a TPlayerStatistics it creates. Moments are stored as the raw bits of
 * a double. ApplyProfileLanguage picks the dictionary language for a loaded profile.
 */
#include "UBriefPlayerInfo.h"

#include "UGApp.h"
#include "UGError.h"
#include "UGLangDictionary.h"
#include "UGNumbers.h"
#include "UGXMLNode.h"
#include "UPlayerStatistics.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <ctime>

double NowAsDayCount() {
    const std::time_t Seconds = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Seconds, &Local);
    // Local time as if it were UTC, so that whole days fall on local midnight.
    const double LocalSeconds = double(Seconds) + double(Local.tm_gmtoff);
    const auto Fraction =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    constexpr double UnixEpochAsDays = 25569; // 1 January 1970 counted from 30 December 1899
    // Half a day after the epoch in local time, LocalSeconds is 43200 and the result is 25569.5.
    // The term Fraction minus Seconds adds the sub-second part the clock reports.
    return UnixEpochAsDays + (LocalSeconds + (Fraction - double(Seconds))) / 86400;
}

std::string TBaseBriefPlayerInfo::TimeToText(double Time) {
    // For example, 1.0 has the bits 0x3FF0000000000000 and is written as "4607182418800017408"; a
    // negative double gives negative text.
    return std::to_string(std::bit_cast<std::int64_t>(Time));
}

double TBaseBriefPlayerInfo::TextToTime(const std::string& Text) {
    std::int64_t Bits = 0;
    // The text is read as the signed integer, and its bits become the double, undoing TimeToText.
    if (!TryStrToInt64(Text, Bits)) throw Error(Format("'%s' is not a valid saved time", Text.c_str()));
    return std::bit_cast<double>(Bits);
}

void TBaseBriefPlayerInfo::LoadFromXML(const TGXMLNode& Node) {
    PlayerName = Node.GetStrAttr("PlayerName");
    CreationTime = TextToTime(Node.GetStrAttr("CreationTime"));
    SavingTime = TextToTime(Node.GetStrAttr("SavingTime"));
    ProfilePlayed = Node.GetBoolAttrDef("ProfilePlayed", false);
    LocationURL = Node.GetStrAttr("LocationURL");
    // Notes from an earlier load are dropped, so they describe this load only.
    LoadNotes.clear();
    const auto Volume = [this, &Node](const char* Name) {
        const int Value = Node.GetIntAttr(Name);
        const int Clamped = std::clamp(Value, 0, 100);
        // For example, a "MusicVolume" of 150 is stored as 100 with the note "MusicVolume 150 is
        // outside 0..100: 100 is used".
        if (Clamped != Value)
            LoadNotes.push_back(Format("%s %d is outside 0..100: %d is used", Name, Value, Clamped));
        return Clamped;
    };
    MusicVolume = Volume("MusicVolume");
    SoundVolume = Volume("SoundVolume");
    FullScreenMode = Node.GetBoolAttr("FullScreenMode");
}

TGPtr<TGXMLNode> TBaseBriefPlayerInfo::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("BriefPlayerInfo"));
    Node->SetStrAttr("PlayerName", PlayerName);
    Node->SetStrAttr("CreationTime", TimeToText(CreationTime));
    Node->SetStrAttr("SavingTime", TimeToText(SavingTime));
    Node->SetBoolAttr("ProfilePlayed", ProfilePlayed);
    Node->SetStrAttr("LocationURL", LocationURL);
    Node->SetIntAttr("MusicVolume", MusicVolume);
    Node->SetIntAttr("SoundVolume", SoundVolume);
    Node->SetBoolAttr("FullScreenMode", FullScreenMode);
    // Descendant attributes are written after every base attribute.
    SaveOwnAttributes(*Node);
    return Node;
}

void TBaseBriefPlayerInfo::LoadFromText(const std::string& Text, const std::string& DocumentName) {
    TGXMLNode Node;
    Node.LoadFromString(Text, DocumentName);
    const TGDataDocumentScope Scope(DocumentName);
    LoadFromXML(Node);
}

std::string TBaseBriefPlayerInfo::SaveToText() const {
    return SaveToXML()->SaveToString();
}

TBriefPlayerInfo::TBriefPlayerInfo(TGObject* AOwner)
    : TBaseBriefPlayerInfo(AOwner), FStatistics(new TPlayerStatistics(this)) {}

void TBriefPlayerInfo::LoadFromXML(const TGXMLNode& Node) {
    TBaseBriefPlayerInfo::LoadFromXML(Node);
    PendingLocationURL = Node.GetStrAttrDef("PendingLocationURL", "");
    PocketWatchTime = TGameTime::FromString(Node.GetStrAttrDef("PocketWatchTime", "00:00"));
    // Written with every digit a double needs and read as a double, so that no time is lost.
    PlayTime = Node.HasAttr("PlayTime") ? SafeStrToFloat(Node.GetStrAttr("PlayTime")) : 0;
    IsCliffhangerOver = Node.GetBoolAttrDef("IsCliffhangerOver", false);
    IsIntroOver = Node.GetBoolAttrDef("IsIntroOver", false);
    RecapScreenPage = Node.GetIntAttrDef("RecapScreenPage", 0);
    Language = Node.GetStrAttrDef("Language", "");
    // Cleared first, so a profile without a "Statistics" child loads with empty statistics rather
    // than the previous ones.
    FStatistics->Clear();
    if (const TGXMLNode* Log = Node.FindChild("Statistics")) FStatistics->LoadFromXML(*Log);
    // A pending location replaces the saved one and is cleared, so the next save writes it as
    // empty.
    if (!PendingLocationURL.empty()) {
        LocationURL = PendingLocationURL;
        PendingLocationURL.clear();
    }
}

TGPtr<TGXMLNode> TBriefPlayerInfo::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TBaseBriefPlayerInfo::SaveToXML();
    Node->SetStrAttr("PendingLocationURL", PendingLocationURL);
    Node->SetStrAttr("PocketWatchTime", PocketWatchTime.AsString());
    Node->SetStrAttr("PlayTime", FloatToStr(PlayTime));
    Node->SetBoolAttr("IsCliffhangerOver", IsCliffhangerOver);
    Node->SetBoolAttr("IsIntroOver", IsIntroOver);
    Node->SetIntAttr("RecapScreenPage", RecapScreenPage);
    // Left out when empty; loading then falls back to the empty default.
    if (!Language.empty()) Node->SetStrAttr("Language", Language);
    Node->AddNode(FStatistics->SaveToXML());
    return Node;
}

std::string StartLanguage() {
    return App ? App->GetLanguage() : std::string("ENG");
}

void ApplyProfileLanguage(const TBriefPlayerInfo& Brief) {
    std::string Language = Brief.Language;
    // An unknown code is reported with the profile's name and then treated as no choice, so the
    // start language applies.
    if (!Language.empty() && !LangDictionary().HasLanguage(Language)) {
        ReportDataError(Format("Profile \"%s\": unknown language \"%s\" is ignored", Brief.PlayerName.c_str(),
                               Language.c_str()));
        Language.clear();
    }
    LangDictionary().SetCurrentLanguage(Language.empty() ? StartLanguage() : Language);
}
