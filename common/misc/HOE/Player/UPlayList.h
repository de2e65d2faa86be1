#pragma once
// The background music's play list: every music track of the resources with its place in the play
// order (shuffled or not), the tracks that may not play now, whether music is stopped, its volume,
// and timed sequences of two tracks. It plays through the audio device's music slot, one piece at
// a time with cross-fades, and is saved with the profile as the "PlayList" element.
//
// Everything here runs on the main thread.

#include "UGClassDesc.h"
#include "UGObject.h"
#include "UGSound.h"
#include "UGXMLNode.h"

#include <string>
#include <string_view>
#include <vector>

class TGAudioState;
class TGResourceLibrary;

// What the play list needs from the application.
class IPlayListHost {
public:
    virtual ~IPlayListHost() = default;
    // The URL of every music track of the resources: "Music\" + the name of each ".ogg" file under
    // "sfx\Music".
    virtual std::vector<std::string> FindTracks() = 0;
    // The loaded sound of URL (loading it on first request); null when it cannot be loaded.
    virtual TGAudio* LoadTrack(std::string_view URL) = 0;
    // Music only moves on while the application is active.
    virtual bool IsAppActive() = 0;
};

// The host of the running program: a resource library (its common depository's file system for
// the track files) and the application's activity.
class TResourcePlayListHost : public IPlayListHost {
public:
    // Library: null for the application's.
    explicit TResourcePlayListHost(TGResourceLibrary* Library = nullptr) : FLibrary(Library) {}
    std::vector<std::string> FindTracks() override;
    TGAudio* LoadTrack(std::string_view URL) override;
    // Without an application nothing holds the music back.
    bool IsAppActive() override;

private:
    TGResourceLibrary* GetLibrary() const;

    TGResourceLibrary* FLibrary;
};

class TPlayList : public TGObject {
    TG_CLASS(TPlayList, TGObject)
    TG_CLASS_DESC()
    // Reads the track list from Host (which must outlive the list), shuffles it and loads every
    // track. DisabledByFCM (the developer switch "NoMusic"): Next, Prev, Play, Stop, PlaySequence
    // and Update do nothing.
    TPlayList(TGObject* AOwner, IPlayListHost& Host, bool DisabledByFCM);

    struct TTrack {
        std::string URL;
        int Order; // 1..Count: the place in the play order
    };
    // In the order tracks were added (the play order is their Order).
    const std::vector<TTrack>& GetTracks() const { return FList; }
    int GetCount() const { return int(FList.size()); }
    // The index of URL (letter case ignored), or -1.
    int IndexOf(std::string_view URL) const;
    // The order number of the current track (0: none yet).
    int GetCurrentIdx() const { return FCurrentIdx; }
    // The URL of the track of order Order; empty when no track has it.
    std::string TrackOfOrder(int Order) const;
    bool IsDisallowed(std::string_view URL) const;
    const std::vector<std::string>& GetDisallowed() const { return FIgnoreList; }

    // Adds URL to the list at the current place in the order (the tracks from there on move one
    // place later); a track already there only answers its index.
    int AddTrack(std::string_view URL);
    void AllowTrack(std::string_view URL);
    // Moves on (Next) when the current track becomes disallowed.
    void DisallowTrack(std::string_view URL);
    // Disallows every track except AllowedTrack (empty: every track).
    void DisallowAllTracks(std::string_view AllowedTrack);
    void ClearDisallowedList();

    // The next allowed track in the order (wrapping), or the pending sequence track.
    void Next();
    // The previous allowed track in the order (wrapping).
    void Prev();
    // Starts the current track (the first when none) while stopped.
    void Play();
    // Fades the current piece out over FadeoutTime ms.
    void Stop(int FadeoutTime);
    void PlayTrack(std::string_view URL) { PlayTrackEx(URL, 1500, 0, false); }
    // Plays URL from StartPos ms with a FadeTime ms cross-fade. AllowRestart: the piece already
    // playing fades to silence and starts again at StartPos; otherwise it plays on.
    void PlayTrackEx(std::string_view URL, int FadeTime, int StartPos, bool AllowRestart);
    // Plays URL from its start (ignoring the disallowed list) when it can be loaded.
    void PlayEvent(std::string_view URL, int FadeTime);
    // Plays Track1 from Track1StartPos ms; when it passes Track1StopPos ms (or ends) Track2
    // follows from Track2StartPos ms with a Fade2Time ms cross-fade. Times in ms.
    void PlaySequence(std::string_view Track1URL, int Track1StartPos, int Track1StopPos, int Fade1Time,
                      std::string_view Track2URL, int Track2StartPos, int Fade2Time);
    // Plays URL (from StartPos ms) and disallows every other track, so that it plays on alone. A
    // URL that is not in the list changes nothing.
    void PlayExclusively(std::string_view URL, int StartPos);
    // Moves on to the pending sequence track now, with a CrossFadeTime ms cross-fade.
    void ForceSequence(int CrossFadeTime);
    // The volume of the play list's pieces; the current piece slides there over FadeTime ms.
    void SetVolume(TGVolume Value, int FadeTime);
    void SetShuffled(bool Value);
    // Once a frame: Interval in seconds.
    void Update(float Interval);

    // Replaces the list with the saved "PlayList" element's; music stays stopped. A "Volume" above
    // 100 raises.
    void LoadFromXML(const TGXMLNode& Node);
    // Fills Node (the "PlayList" element) with the attributes and children.
    void SaveToXML(TGXMLNode& Node) const;

    bool GetShuffled() const { return FShuffled; }
    bool GetStopped() const { return FStopped; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    TGVolume GetVolume() const { return FVolume; }
    void SetVolumeNow(TGVolume Value) { SetVolume(Value, 0); }
    bool GetAutoSwitching() const { return FAutoSwitching; }
    void SetAutoSwitching(bool Value) { FAutoSwitching = Value; }
    bool GetDisabledByFCM() const { return FDisabledByFCM; }
    // The track pending as the second of a sequence (empty when none).
    const std::string& GetNextTrackURL() const { return FNextTrackURL; }

private:
    // The index of the entry of order Order, or -1.
    int IndexOfOrder(int Order) const;
    void NormalizeList();
    void ShuffleList();
    void PreloadTracks();
    // Makes URL the device's current piece (Pos in seconds); false when it was current already.
    // A track that cannot be loaded, or no audio device, plays nothing and answers true.
    bool StartMusic(std::string_view URL, int FadeTime, float Pos);
    // Starts URL at StartPos ms, fading in briefly from silence or over a second from a piece.
    void StartFaded(std::string_view URL, int StartPos);
    // Starts the track of order FCurrentIdx: at once when stopped, else with a FadeTime cross-fade.
    void StartCurrent(int FadeTime);
    // The audio device's current music, or null.
    static TGAudioState* CurrentState();
    // Fades the current piece to silence and restarts it at Pos seconds 0.2 s later.
    void ArmRestart(float Pos);

    IPlayListHost& FHost;
    bool FDisabledByFCM;
    std::vector<TTrack> FList;
    int FCurrentIdx = 0;
    bool FShuffled = false;
    bool FStopped = true;
    bool FEnabled = true;
    TGVolume FVolume = 100;
    std::vector<std::string> FIgnoreList; // sorted (letter case ignored), no duplicates
    float FStopPos = 0;
    std::string FNextTrackURL;
    float FNTrackStartPos = 0;
    int FNTrackFadeTime = 0;
    float FAreToRestart = 0;
    float FRestartPos = 0;
    bool FAutoSwitching = true;
};
