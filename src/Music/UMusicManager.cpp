/*
 * Plays a list of track URLs one at a time through a TPlayList. Update acts only once the play
 * list has stopped, moving from a track to a pause of FPauseBetweenTracks milliseconds, then to
 * the next track, wrapping round. Event music replaces the current track, and when it ends the
 * next list track starts. The play list pointer is cleared through its destroy notification.
 */
#include "UMusicManager.h"

#include "UGUtils.h"
#include "UPlayList.h"

TMusicManager::TMusicManager(TGObject* AOwner, TPlayList* PlayList) : TGObject(AOwner) {
    SetPlayList(PlayList);
}

void TMusicManager::SetPlayList(TPlayList* PlayList) {
    if (PlayList == FPlayList) return;
    // Unsubscribing the old list stops its destruction from clearing the new pointer.
    if (FPlayList) UnSubscribe(FPlayList);
    FPlayList = PlayList;
    if (!FPlayList) return;
    Subscribe(FPlayList, &TGObject::NotifyDestroy, this, &TMusicManager::OnDestroyPlayList);
    // The manager decides what follows a track.
    FPlayList->SetAutoSwitching(false);
}

void TMusicManager::OnDestroyPlayList(TGObject* Sender) {
    // A destroy notice from a list no longer followed is ignored.
    if (Sender == FPlayList) FPlayList = nullptr;
}

void TMusicManager::Add(std::string_view AURL) {
    FTracks.emplace_back(AURL);
}

void TMusicManager::Clear() {
    FTracks.clear();
}

void TMusicManager::PlayTrack(std::string_view AURL, int AFadeTime) {
    if (!FPlayList) return;
    FPlayList->AddTrack(AURL);
    FPlayList->DisallowAllTracks(AURL);
    FPlayList->PlayEvent(AURL, AFadeTime);
}

void TMusicManager::PlayEventMusic(std::string_view AURL, int AFadeTime) {
    FState = mmsPlayingEvent;
    PlayTrack(AURL, AFadeTime);
}

void TMusicManager::StartFirstTrack() {
    FCurrTrack = 0;
    // front() needs a non-empty list, which Play, the only caller, checks first.
    FCurrTrackURL = FTracks.front();
    PlayTrack(FCurrTrackURL, 1500);
    FState = mmsPlayingTrack;
}

void TMusicManager::Play() {
    if (FTracks.empty()) return;
    // When a track is playing, its index is matched against the list. Worked case: tracks [a, b,
    // c] while b plays gives index 1 and no restart. In any other state the first track starts
    // over.
    if (FState == mmsPlayingTrack) {
        for (std::size_t I = 0; I < FTracks.size(); ++I)
            if (SameText(FTracks[I], FCurrTrackURL)) {
                FCurrTrack = int(I);
                return;
            }
    }
    StartFirstTrack();
}

void TMusicManager::StopEx(int AFadeOutTime) {
    FState = mmsStopped;
    if (!FPlayList) return;
    FPlayList->ClearDisallowedList();
    FPlayList->DisallowAllTracks("");
    FPlayList->Stop(AFadeOutTime);
}

void TMusicManager::KillMusicEx(int AFadeOutTime) {
    Clear();
    StopEx(AFadeOutTime);
}

void TMusicManager::AdvanceTrack() {
    // Wraps round: with 3 tracks, index 2 goes to 0. Callers check that the list is non-empty, so
    // the modulus is never by zero.
    FCurrTrack = (FCurrTrack + 1) % GetCount();
    FCurrTrackURL = FTracks[std::size_t(FCurrTrack)];
}

void TMusicManager::Update(float Interval) {
    // Nothing happens while a piece is still sounding.
    if (!FPlayList || !FPlayList->GetStopped()) return;
    switch (FState) {
    case mmsStopped:
        // After Stop, once the list falls silent, this starts the first track again if tracks
        // remain; KillMusic clears them, so the music stays off.
        Play();
        break;
    case mmsPlayingTrack:
        // The index moves on now, so the end of the pause plays the next track.
        FCurrPause = FPauseBetweenTracks;
        if (FTracks.empty()) {
            FState = mmsStopped;
        } else {
            AdvanceTrack();
            FState = mmsPauseBetweenTracks;
        }
        break;
    case mmsPlayingEvent:
        if (FTracks.empty()) {
            FState = mmsStopped;
        } else {
            AdvanceTrack();
            // After event music, the track after the current index plays with a 1500 ms fade.
            PlayTrack(FCurrTrackURL, 1500);
            FState = mmsPlayingTrack;
        }
        break;
    case mmsPauseBetweenTracks:
        // Truncates: at 0.0166 s per frame this subtracts 16, so a 2000 ms pause ends after about
        // 125 frames.
        FCurrPause -= int(Interval * 1000);
        if (FCurrPause <= 0) {
            if (FTracks.empty()) {
                FState = mmsStopped;
            } else {
                PlayTrack(FCurrTrackURL, 1500);
                FState = mmsPlayingTrack;
            }
        }
        break;
    }
}

// Exposes these methods and properties by name through the class description.
TG_DEFINE_CLASS_DESC(TMusicManager, B.Method("Add", &TMusicManager::Add)
                                        .Method("Clear", &TMusicManager::Clear)
                                        .Method("Play", &TMusicManager::Play)
                                        .Method("Stop", &TMusicManager::Stop)
                                        .Method("StopEx", &TMusicManager::StopEx)
                                        .Method("KillMusic", &TMusicManager::KillMusic)
                                        .Method("KillMusicEx", &TMusicManager::KillMusicEx)
                                        .Method("PlayTrack", &TMusicManager::PlayTrack)
                                        .Method("PlayEventMusic", &TMusicManager::PlayEventMusic)
                                        .Method("BeginUpdate", &TMusicManager::BeginUpdate)
                                        .Method("EndUpdate", &TMusicManager::EndUpdate)
                                        .Method("Update", &TMusicManager::Update)
                                        .Property("State", &TMusicManager::GetState)
                                        .Property("Count", &TMusicManager::GetCount)
                                        .Property("PauseBetweenTracks", &TMusicManager::GetPauseBetweenTracks,
                                                  &TMusicManager::SetPauseBetweenTracks))
