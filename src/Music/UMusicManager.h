#pragma once
// The music of the location being played: its tracks one after another, each once, with a pause
// of silence between them and 1500 ms fades, round and round; event music interrupts them and the
// list goes on with the next track once it has ended. It plays through the profile's play list,
// which it drives track by track (the list does not move on by itself while a manager drives it).
//
// Everything here runs on the main thread.

#include "UGClassDesc.h"
#include "UGObject.h"

#include <string>
#include <string_view>
#include <vector>

class TPlayList;

enum TMusicManagerState {
    mmsStopped = 0,
    mmsPlayingTrack = 1,
    mmsPlayingEvent = 2,
    mmsPauseBetweenTracks = 3
};

class TMusicManager : public TGObject {
    TG_CLASS(TMusicManager, TGObject)
    TG_CLASS_DESC()
    // Drives PlayList (may be null: the manager then plays nothing), which it follows until it goes.
    TMusicManager(TGObject* AOwner, TPlayList* PlayList);

    // Another profile's play list (null: none).
    void SetPlayList(TPlayList* PlayList);
    TPlayList* GetPlayList() const { return FPlayList; }

    void Add(std::string_view AURL);
    void Clear();
    // Starts the first track, unless a track of the list plays already.
    void Play();
    // Silences the play list over 1500 ms (StopEx: AFadeOutTime ms).
    void Stop() { StopEx(1500); }
    void StopEx(int AFadeOutTime);
    // Clear, then Stop / StopEx.
    void KillMusic() { KillMusicEx(1500); }
    void KillMusicEx(int AFadeOutTime);
    // Plays AURL alone, fading in over AFadeTime ms.
    void PlayTrack(std::string_view AURL, int AFadeTime);
    // Plays AURL once; then the list goes on with its next track.
    void PlayEventMusic(std::string_view AURL, int AFadeTime);
    void BeginUpdate() {}
    void EndUpdate() {}
    // Once a frame, Interval in seconds: acts when the play list has stopped (a piece ended).
    void Update(float Interval);

    TMusicManagerState GetState() const { return FState; }
    int GetCount() const { return int(FTracks.size()); }
    const std::vector<std::string>& GetTracks() const { return FTracks; }
    int GetCurrTrack() const { return FCurrTrack; }
    const std::string& GetCurrTrackURL() const { return FCurrTrackURL; }
    // Milliseconds of silence between two tracks.
    int GetPauseBetweenTracks() const { return FPauseBetweenTracks; }
    void SetPauseBetweenTracks(int Value) { FPauseBetweenTracks = Value; }

    void OnDestroyPlayList(TGObject* Sender);

private:
    void StartFirstTrack();
    void AdvanceTrack();

    TMusicManagerState FState = mmsStopped;
    std::vector<std::string> FTracks;
    int FCurrTrack = 0;
    std::string FCurrTrackURL;
    int FPauseBetweenTracks = 0;
    int FCurrPause = 0;
    TPlayList* FPlayList = nullptr;
};
