#pragma once
// The player's statistics: a plain log of what the player did (locations entered and left, hints
// picked and used, options changed, the end of the game), one line each, stamped with the play
// time of the profile being played. The profile's brief information owns it and saves it as the
// element "Statistics". Main thread only.
//
// The play time comes from the current profile through TStatisticsHost: the profile installs its
// implementation while it is current (SetStatisticsHost); until then the null host answers 0.

#include "UGFormat.h"
#include "UGObject.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TGameObject;
class TGXMLNode;

// What the statistics ask of the profile being played.
class TStatisticsHost {
public:
    virtual ~TStatisticsHost() = default;
    // The current profile's play time, in seconds.
    virtual double GetPlayTime() = 0;
};

// No profile: no play time.
class TNullStatisticsHost final : public TStatisticsHost {
public:
    double GetPlayTime() override { return 0; }
};

// The host the statistics ask now: the installed one, else the null host.
TStatisticsHost& GetStatisticsHost();
// Installs Host (not owned; null puts the null host back) and answers the host installed before
// (null when it was the null host).
TStatisticsHost* SetStatisticsHost(TStatisticsHost* Host);

class TPlayerStatistics : public TGObject {
    TG_CLASS(TPlayerStatistics, TGObject)
    explicit TPlayerStatistics(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Appends one line: the play time text, ": ", and Fmt formatted with Args (FormatArgs; a
    // format that does not fit its arguments raises EConvertError and appends nothing). A line
    // break inside the formatted text becomes a blank, so that every entry reads back as exactly
    // one line.
    void Add(std::string_view Fmt, std::span<const TGFormatArg> Args);
    void Add(std::string_view Fmt, std::initializer_list<TGFormatArg> Args = {}) {
        Add(Fmt, std::span<const TGFormatArg>(Args.begin(), Args.size()));
    }

    // The play time of the current profile, rounded to whole seconds (halves to even), as minutes
    // and seconds, each with a leading "0" below 10, joined by ":": "01:06" for 65.5 seconds,
    // "100:00" for 100 minutes. A time that is not a positive number counts as 0.
    static std::string GetPlayTime();

    // --- The registrations: one line each -------------------------------------------------------
    // "EXIT GAME", when the program ends with this profile current.
    void RegisterGameExit();
    // "<location>: Raven picked": a hint was picked up in the location.
    void RegisterHintPickup(const std::string& LocationID);
    // "<location>: Raven used to find object [<object ID>]", or "[none]" when the hint found no
    // object (Obj null).
    void RegisterHintUse(const std::string& LocationID, const TGameObject* Obj);
    // "<location>: ACTIVATE" and "<location>: DEACTIVATE".
    void RegisterLocationActivation(const std::string& LocationID);
    void RegisterLocationDeactivation(const std::string& LocationID);
    // "OPTIONS CHANGED: Fullscreen True->False, Sound volume 100->80, Music volume 40->40".
    void RegisterOptionsChange(bool OldFullScreen, bool NewFullScreen, int OldSound, int NewSound,
                               int OldMusic, int NewMusic);
    // A change of location writes no line: the deactivation and activation say it.
    void RegisterLocationChange(const std::string& OldLocationID, const std::string& NewLocationID);

    // --- The log --------------------------------------------------------------------------------
    const std::vector<std::string>& GetLog() const { return FLog; }
    int GetCount() const { return int(FLog.size()); }
    void Clear() { FLog.clear(); }

    // The log becomes the element's text split into lines at CR LF, LF or CR; a break at the very
    // end starts no further line, so an empty text is an empty log.
    void LoadFromXML(const TGXMLNode& Node);
    // A new "Statistics" element whose text is every line followed by CR LF.
    TGPtr<TGXMLNode> SaveToXML() const;

private:
    std::vector<std::string> FLog;
};
