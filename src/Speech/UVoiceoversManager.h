#pragma once
// The game screen's voice-overs: plays recorded voice lines through the audio device strictly one
// after another, each starting in the frame after the one before it has ended, and finds a line's
// recording in "Voiceovers.cfg". With the switch "NoVoiceovers" on, no voice plays at all.
//
// A voice line that cannot be played never blocks anything: a sound the data lacks (or that the
// audio device cannot find) is a data error and gives no line at all, and a sound that cannot be
// decoded plays as the audio device's silent state, which reads as stopped and so leaves the queue
// on the next Update and is freed by the device's next sweep. Main thread only.

#include "UGObject.h"
#include "UVoiceoverRegistry.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class TGAudioState;

class TVoiceoversManager : public TGObject {
    TG_CLASS(TVoiceoversManager, TGObject)
    // Loads the table from the application's "Voiceovers.cfg"; a table that is missing or cannot
    // be read is reported as a data error and leaves every line without a voice.
    explicit TVoiceoversManager(TGObject* AOwner);
    // Stops the voice lines still queued.
    ~TVoiceoversManager() override;

    TVoiceoverRegistry* GetVoiceoverRegistry() const { return FVoiceoverRegistry; }

    // The sound of the line Text (letter case ignored); false, with URL emptied, when it has none.
    bool FindBySpeechText(std::string_view Text, std::string& URL) const;

    // Queues the sound of URL behind the lines queued already, held until its turn comes, and
    // answers its playback: the playback's destruction (NotifyDestroy) tells that the line is over.
    // Null when voice-overs are switched off, without an audio device, or when the sound cannot be
    // found (a data error, reported once per sound).
    TGAudioState* AddEx(const std::string& URL);
    TGAudioState* Add(const std::string& URL) { return AddEx(URL); }
    // Stops every queued line, then queues URL (it plays on the next Update).
    TGAudioState* PlayEx(const std::string& URL);
    TGAudioState* Play(const std::string& URL) { return PlayEx(URL); }
    // Stops every queued line and forgets them.
    void Stop();
    // True when no voice line is queued or playing.
    bool IsStill() const { return FVoiceovers.empty(); }
    // Each frame: drops the head line once it has ended and starts the next one.
    void Update(float Seconds);

    // The queued lines, head (the one speaking) first.
    int GetCount() const { return int(FVoiceovers.size()); }
    TGAudioState* GetVoiceover(int Index) const { return FVoiceovers.at(std::size_t(Index)); }
    bool GetPlayed(int Index) const { return FPlayed.at(std::size_t(Index)); }

    // The switch that turns every voice-over off ("configs\NoVoiceovers.cnf").
    static constexpr const char* NoVoiceoversSwitch = "NoVoiceovers";

private:
    void VoiceoverDestroy(TGObject* Sender);
    void RemoveAt(std::size_t Index);

    TVoiceoverRegistry* FVoiceoverRegistry;
    std::vector<TGAudioState*> FVoiceovers; // head first
    std::vector<bool> FPlayed;              // parallel: the line has been started
    std::set<std::string> FUnplayable;      // sounds reported as missing
};
