#pragma once
// A profile's brief information: what the profile list shows and what the game needs before the
// saved game is loaded — the player's name, when the profile was made and last saved, the volumes
// and screen mode, the place in the story and the statistics. It is the plain-text entry
// "Brief.cfg" of the profile file, an element "BriefPlayerInfo". Main thread, or the thread that
// reads the profile list.

#include "UGObject.h"
#include "UGameTime.h"

#include <cstdint>
#include <string>
#include <vector>

class TGXMLNode;
class TPlayerStatistics;

// Moments are day counts since 30 December 1899 with the time of day as the fraction, in local
// time. Now, in that form.
double NowAsDayCount();

class TBaseBriefPlayerInfo : public TGObject {
    TG_CLASS(TBaseBriefPlayerInfo, TGObject)
    explicit TBaseBriefPlayerInfo(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    std::string PlayerName;
    double CreationTime = 0;
    double SavingTime = 0;
    bool ProfilePlayed = false;
    std::string LocationURL;
    int MusicVolume = 40;
    int SoundVolume = 100;
    bool FullScreenMode = false;

    // Reads the attributes of a "BriefPlayerInfo" element. "MusicVolume", "SoundVolume" and
    // "FullScreenMode" are required. A volume outside 0..100 (a damaged or hand-edited profile) is
    // brought into range and noted in LoadNotes, so that the profile stays playable. The fields
    // read before a failure keep their new values.
    virtual void LoadFromXML(const TGXMLNode& Node);
    // What the last load had to repair, one line each, for the player to read; empty when the
    // brief information was sound.
    std::vector<std::string> LoadNotes;
    // A new "BriefPlayerInfo" element. "SavingTime" is SavingTime and "FullScreenMode" is
    // FullScreenMode: the caller sets both to the moment and the screen mode it saves.
    virtual TGPtr<TGXMLNode> SaveToXML() const;
    // The entry's text: an XML declaration and the element.
    void LoadFromText(const std::string& Text, const std::string& DocumentName);
    std::string SaveToText() const;

    // A moment in the form the profile stores it: the decimal text of the signed 64-bit integer
    // whose bits are the double's, so that it reads back bit for bit.
    static std::string TimeToText(double Time);
    // Raises the generic error for a text that is no integer.
    static double TextToTime(const std::string& Text);

protected:
    // Attributes of descendants, written after the base's and read after them.
    virtual void SaveOwnAttributes(TGXMLNode& Node) const { (void)Node; }
};

class TBriefPlayerInfo : public TBaseBriefPlayerInfo {
    TG_CLASS(TBriefPlayerInfo, TBaseBriefPlayerInfo)
    explicit TBriefPlayerInfo(TGObject* AOwner = nullptr);

    TPlayerStatistics* GetStatistics() const { return FStatistics; }

    TGameTime PocketWatchTime;
    // Where the player goes when the profile is loaded next, in place of LocationURL.
    std::string PendingLocationURL;
    // Seconds played: double precision, so that it keeps counting in long games.
    double PlayTime = 0;
    bool IsCliffhangerOver = false;
    bool IsIntroOver = false;
    int RecapScreenPage = 0;
    // The language code the player chose in the options ("FRA"); empty: the language the
    // application selected at start. Optional in "Brief.cfg": written last and only when set, so
    // that profiles without a choice read and write as before.
    std::string Language;

    // The base's attributes, then these (defaults for the missing ones) and the "Statistics"
    // child. A non-empty "PendingLocationURL" becomes LocationURL and is cleared.
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    TPlayerStatistics* FStatistics;
};

// The language the application selected at start (from "localization\loc.cfg", else "ENG"); "ENG"
// without an application. A profile without a language of its own is shown in it.
std::string StartLanguage();
// Makes Brief's language the dictionary's current one, or the start language when it has none. A
// code the dictionary does not know is a data error naming the profile and counts as none: the
// profile plays in the start language.
void ApplyProfileLanguage(const TBriefPlayerInfo& Brief);
