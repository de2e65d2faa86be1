/*
 * Runs the background music: TResourcePlayListHost finds Ogg tracks and loads them from the
 * resource library, and TPlayList keeps them as a list where each track has a play order 1..Count,
 * beside a sorted ignore list that ignores letter case. FCurrentIdx holds an order, not a list
 * position. Playback commands pick a track, set FCurrentIdx to its order and start it through the
 * audio device, fading when music is already playing. Update, called with each frame's interval,
 * moves on when a track ends, performs a delayed restart and switches to a queued sequel once its
 * stop position is passed. SaveToXML and LoadFromXML carry the state across sessions.
 */
#include "UPlayList.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGRandom.h"
#include "UGResourceLibrary.h"
#include "UGUtils.h"

#include <algorithm>
#include <cctype>

namespace {

// Compares ASCII-lowercased text; FIgnoreList is kept sorted by this so binary_search and
// lower_bound work on it.
bool LessIgnoringCase(const std::string& A, const std::string& B) {
    return LowerAscii(A) < LowerAscii(B);
}

} // namespace

// --- TResourcePlayListHost ------------------------------------------------------------------

TGResourceLibrary* TResourcePlayListHost::GetLibrary() const {
    // A library set on the host wins; otherwise the application's, or null without an application.
    if (FLibrary) return FLibrary;
    return App ? App->GetResourceLibrary() : nullptr;
}

std::vector<std::string> TResourcePlayListHost::FindTracks() {
    std::vector<std::string> URLs;
    TGResourceLibrary* Library = GetLibrary();
    TGFileSystem* Files = Library ? Library->GetFileSystem() : nullptr;
    // No library or file system yields an empty list, not an error.
    if (!Files) return URLs;
    TGSearchRec Found;
    // Searches the sfx\Music folder but each URL keeps only "Music\" plus the file name.
    for (int Result = Files->FindFirst("sfx\\Music\\*.ogg", faArchive | faReadOnly | faHidden, Found);
         Result == 0; Result = Files->FindNext(Found))
        URLs.push_back("Music\\" + Found.Name);
    Files->FindClose(Found);
    return URLs;
}

TGAudio* TResourcePlayListHost::LoadTrack(std::string_view URL) {
    TGResourceLibrary* Library = GetLibrary();
    if (!Library) return nullptr;
    // A damaged file is reported by the library (it keeps a stub in its place).
    return dynamic_cast<TGAudio*>(Library->GetResourceEx(URL, false));
}

bool TResourcePlayListHost::IsAppActive() {
    // Without an application the host counts as active, so Update still runs.
    return !App || App->GetAppActive();
}

// --- TPlayList ------------------------------------------------------------------------------

TPlayList::TPlayList(TGObject* AOwner, IPlayListHost& Host, bool DisabledByFCM)
    : TGObject(AOwner), FHost(Host), FDisabledByFCM(DisabledByFCM) {
    // Repeats found by IndexOf are skipped; every track starts with order 0 until SetShuffled
    // numbers them.
    for (std::string& URL : FHost.FindTracks())
        if (IndexOf(URL) < 0) FList.push_back({std::move(URL), 0});
    SetShuffled(true);
    // 0 means no current track yet; Play moves it to 1.
    FCurrentIdx = 0;
    PreloadTracks();
}

int TPlayList::IndexOf(std::string_view URL) const {
    for (std::size_t I = 0; I < FList.size(); ++I)
        if (SameText(FList[I].URL, URL)) return int(I);
    return -1;
}

int TPlayList::IndexOfOrder(int Order) const {
    for (std::size_t I = 0; I < FList.size(); ++I)
        if (FList[I].Order == Order) return int(I);
    return -1;
}

std::string TPlayList::TrackOfOrder(int Order) const {
    const int Index = IndexOfOrder(Order);
    // An order no track holds gives an empty URL, which Next and Prev treat as the end of
    // stepping.
    return Index < 0 ? std::string() : FList[std::size_t(Index)].URL;
}

bool TPlayList::IsDisallowed(std::string_view URL) const {
    const std::string Key(URL);
    return std::binary_search(FIgnoreList.begin(), FIgnoreList.end(), Key, LessIgnoringCase);
}

void TPlayList::NormalizeList() {
    // Orders follow list positions: 1 for the first track up to Count for the last.
    for (std::size_t I = 0; I < FList.size(); ++I)
        FList[I].Order = int(I) + 1;
}

// Draws from the engine's seeded generator (not re-seeded here), so that a recorded game replays
// the same order.
void TPlayList::ShuffleList() {
    // Starts from 1..Count and only swaps orders Count times, so the result is still a permutation
    // of 1..Count.
    NormalizeList();
    const int Count = GetCount();
    for (int I = 0; I < Count; ++I) {
        const int A = Random(Count);
        const int B = Random(Count);
        std::swap(FList[std::size_t(A)].Order, FList[std::size_t(B)].Order);
    }
}

void TPlayList::SetShuffled(bool Value) {
    FShuffled = Value;
    if (Value)
        ShuffleList();
    else
        NormalizeList();
}

void TPlayList::PreloadTracks() {
    for (const TTrack& Track : FList)
        FHost.LoadTrack(Track.URL);
}

int TPlayList::AddTrack(std::string_view URL) {
    const int Existing = IndexOf(URL);
    if (Existing >= 0) return Existing;
    // An empty list has no order 0: the first track takes order 1.
    if (FCurrentIdx <= 0) FCurrentIdx = std::max(GetCount(), 1);
    for (TTrack& Track : FList)
        if (Track.Order >= FCurrentIdx) ++Track.Order;
    FList.push_back({std::string(URL), FCurrentIdx});
    return GetCount() - 1;
}

void TPlayList::AllowTrack(std::string_view URL) {
    const std::string Key(URL);
    auto At = std::lower_bound(FIgnoreList.begin(), FIgnoreList.end(), Key, LessIgnoringCase);
    // Removes only an entry equal to URL; an absent URL changes nothing.
    if (At != FIgnoreList.end() && SameText(*At, URL)) FIgnoreList.erase(At);
}

void TPlayList::DisallowTrack(std::string_view URL) {
    const std::string Key(URL);
    auto At = std::lower_bound(FIgnoreList.begin(), FIgnoreList.end(), Key, LessIgnoringCase);
    // Inserted at its sorted place and only if absent, so the list stays sorted without repeats.
    if (At == FIgnoreList.end() || !SameText(*At, URL)) FIgnoreList.insert(At, Key);
    const std::string Current = TrackOfOrder(FCurrentIdx);
    // If the current track just became disallowed, Next steps away from it; Next does nothing
    // while stepping is disabled and no sequel is queued.
    if (!Current.empty() && IsDisallowed(Current)) Next();
}

void TPlayList::DisallowAllTracks(std::string_view AllowedTrack) {
    FIgnoreList.clear();
    // Builds the ignore list from every track, skipping entries already added; unlike
    // DisallowTrack, the playing track is left alone here.
    for (const TTrack& Track : FList)
        if (!IsDisallowed(Track.URL))
            FIgnoreList.insert(
                std::lower_bound(FIgnoreList.begin(), FIgnoreList.end(), Track.URL, LessIgnoringCase),
                Track.URL);
    AllowTrack(AllowedTrack);
}

void TPlayList::ClearDisallowedList() {
    FIgnoreList.clear();
}

TGAudioState* TPlayList::CurrentState() {
    return AD ? AD->GetCurrentMusicState() : nullptr;
}

bool TPlayList::StartMusic(std::string_view URL, int FadeTime, float Pos) {
    // With no audio device or an unloadable track it reports success, so callers do not arm a
    // restart.
    if (!AD) return true;
    TGAudio* Music = FHost.LoadTrack(URL);
    if (!Music) return true;
    return AD->PlayMusicEx(Music, false, FadeTime, FVolume, Pos);
}

void TPlayList::StartFaded(std::string_view URL, int StartPos) {
    TGAudioState* State = CurrentState();
    // A short 150 fade when nothing plays, 1000 when fading over current music; StartPos 2500
    // becomes position 2.5.
    const int Fade = !State || State->GetIsStopped() ? 150 : 1000;
    StartMusic(URL, Fade, float(StartPos) / 1000);
    FStopped = false;
}

void TPlayList::StartCurrent(int FadeTime) {
    const std::string URL = TrackOfOrder(FCurrentIdx);
    // After a stop the track starts without a fade, and the stopped flag is cleared.
    if (FStopped) {
        StartMusic(URL, 0, 0);
        FStopped = false;
    } else {
        StartMusic(URL, FadeTime, 0);
    }
}

void TPlayList::ArmRestart(float Pos) {
    // Fades to silence over 200 now; Update restarts at Pos once 0.2 of interval has passed and
    // fades back in over 50.
    if (TGAudioState* State = CurrentState()) State->SlideVolume(0, 200);
    FRestartPos = Pos;
    FAreToRestart = 0.2f;
}

void TPlayList::Play() {
    if (FDisabledByFCM || !FStopped) return;
    // A fresh list (FCurrentIdx 0) starts at order 1.
    if (FCurrentIdx < 1 && GetCount() > 0) FCurrentIdx = 1;
    const std::string URL = TrackOfOrder(FCurrentIdx);
    if (!URL.empty()) StartFaded(URL, 0);
}

void TPlayList::Next() {
    if (FDisabledByFCM) return;
    std::string Sequel;
    // A queued sequel is used only if it is still in the list, and the queue is cleared either
    // way.
    if (!FNextTrackURL.empty() && IndexOf(FNextTrackURL) >= 0) Sequel = FNextTrackURL;
    FNextTrackURL.clear();
    // With stepping disabled only a sequel can play.
    if (!FEnabled && Sequel.empty()) return;
    if (Sequel.empty()) {
        ++FCurrentIdx;
        // Wraps past Count to 1 and tries at most Count orders, so a wholly disallowed list stops
        // instead of looping: with orders 1..3 and current 3, it tries 1, 2, 3.
        for (int Tries = 0; Tries < GetCount(); ++Tries) {
            if (FCurrentIdx > GetCount()) FCurrentIdx = 1;
            const std::string URL = TrackOfOrder(FCurrentIdx);
            if (URL.empty()) return;
            if (!IsDisallowed(URL)) {
                StartCurrent(2000);
                return;
            }
            ++FCurrentIdx;
        }
        return;
    }
    // IndexOf(Sequel) is non-negative, as checked when the sequel was taken.
    FCurrentIdx = FList[std::size_t(IndexOf(Sequel))].Order;
    if (FStopped) {
        StartMusic(Sequel, 0, FNTrackStartPos);
    } else if (!StartMusic(Sequel, FNTrackFadeTime, FNTrackStartPos)) {
        // The sequel is the piece playing: it fades out and starts anew once it has stopped.
        if (TGAudioState* State = CurrentState()) State->SlideVolumeAndStop(FNTrackFadeTime);
        FNextTrackURL = Sequel;
    }
    FStopped = false;
}

void TPlayList::Prev() {
    if (FDisabledByFCM || !FEnabled) return;
    // Same stepping as Next in reverse, wrapping below 1 to Count, but a queued sequel is neither
    // played nor cleared.
    --FCurrentIdx;
    for (int Tries = 0; Tries < GetCount(); ++Tries) {
        if (FCurrentIdx < 1) FCurrentIdx = GetCount();
        const std::string URL = TrackOfOrder(FCurrentIdx);
        if (URL.empty()) return;
        if (!IsDisallowed(URL)) {
            StartCurrent(2000);
            return;
        }
        --FCurrentIdx;
    }
}

void TPlayList::Stop(int FadeoutTime) {
    // The flag is set even without a music state, so Play can start again later.
    if (FDisabledByFCM || FStopped) return;
    if (TGAudioState* State = CurrentState(); State && !State->GetIsStopped())
        State->SlideVolumeAndStop(FadeoutTime);
    FStopped = true;
}

void TPlayList::PlayTrackEx(std::string_view URL, int FadeTime, int StartPos, bool AllowRestart) {
    const int Index = IndexOf(URL);
    // Unknown or disallowed URLs are ignored.
    if (Index < 0 || IsDisallowed(URL)) return;
    // Without AllowRestart, asking for the track already playing does nothing.
    if (!AllowRestart && FList[std::size_t(Index)].Order == FCurrentIdx && !FStopped) return;
    // Reshuffling changes every order, so the track's order is read after it.
    if (FShuffled) ShuffleList();
    // Cancels any pending sequel and stop position.
    FStopPos = 0;
    FNextTrackURL.clear();
    FCurrentIdx = FList[std::size_t(Index)].Order;
    const float Pos = float(StartPos) / 1000;
    if (FStopped)
        StartFaded(URL, StartPos);
    else if (!StartMusic(URL, FadeTime, Pos) && AllowRestart)
        ArmRestart(Pos);
    FStopped = false;
}

void TPlayList::PlayExclusively(std::string_view URL, int StartPos) {
    // A name the list does not know must not silence every other track.
    if (IndexOf(URL) < 0) return;
    // Every other track is disallowed and this one allowed, then it restarts with a 1500 fade even
    // if already playing.
    DisallowAllTracks(URL);
    PlayTrackEx(URL, 1500, StartPos, true);
}

void TPlayList::PlayEvent(std::string_view URL, int FadeTime) {
    const int Index = IndexOf(URL);
    // Unlike PlayTrackEx this ignores the ignore list and does not reshuffle, but refuses a track
    // the host cannot load.
    if (Index < 0 || !FHost.LoadTrack(URL)) return;
    FNextTrackURL.clear();
    FCurrentIdx = FList[std::size_t(Index)].Order;
    if (FStopped)
        StartFaded(URL, 0);
    else
        StartMusic(URL, FadeTime, 0);
    FStopped = false;
}

void TPlayList::PlaySequence(std::string_view Track1URL, int Track1StartPos, int Track1StopPos, int Fade1Time,
                             std::string_view Track2URL, int Track2StartPos, int Fade2Time) {
    if (FDisabledByFCM) return;
    const int Index = IndexOf(Track1URL);
    if (Index < 0) return;
    if (FShuffled) ShuffleList();
    FCurrentIdx = FList[std::size_t(Index)].Order;
    const float Pos = float(Track1StartPos) / 1000;
    if (FStopped)
        StartMusic(Track1URL, 0, Pos);
    else if (!StartMusic(Track1URL, Fade1Time, Pos))
        ArmRestart(Pos);
    FStopped = false;
    // Update hands over to Track2 once Track1 reaches Track1StopPos / 1000; with 0 only Next plays
    // Track2, reached when Track1 ends with auto-switching on, or through ForceSequence.
    FStopPos = float(Track1StopPos) / 1000;
    FNextTrackURL = Track2URL;
    FNTrackStartPos = float(Track2StartPos) / 1000;
    FNTrackFadeTime = Fade2Time;
}

void TPlayList::ForceSequence(int CrossFadeTime) {
    // Nothing happens without a queued sequel; FStopPos is zeroed so Update does not trigger it
    // again.
    if (FNextTrackURL.empty()) return;
    FStopPos = 0;
    FNTrackFadeTime = CrossFadeTime;
    Next();
}

void TPlayList::SetVolume(TGVolume Value, int FadeTime) {
    // Clamped first; StartMusic also uses this volume for tracks started later.
    FVolume = ClampVolume(Value);
    if (TGAudioState* State = CurrentState()) {
        if (FadeTime > 0)
            State->SlideVolume(FVolume, FadeTime);
        else
            State->SetVolume(FVolume);
    }
}

void TPlayList::Update(float Interval) {
    // Nothing runs while stopped or while the application is inactive, so a track that ends in the
    // background is handled on return.
    if (FDisabledByFCM || FStopped || !FHost.IsAppActive()) return;
    TGAudioState* State = CurrentState();
    if (!State) return;
    if (State->GetIsStopped()) {
        // A finished track is released; with auto-switching the next one starts, otherwise the
        // list counts as stopped.
        AD->StopMusic();
        if (FAutoSwitching)
            Next();
        else
            FStopped = true;
        return;
    }
    // Counts down the delay set by ArmRestart by each frame's interval; the small threshold
    // absorbs float rounding.
    if (FAreToRestart > 0.001f) {
        FAreToRestart -= Interval;
        if (FAreToRestart <= 0.001f) {
            State->Restart(FRestartPos);
            State->SlideVolume(FVolume, 50);
        }
    }
    if (FStopPos > 0 && State->GetPlayingPosition() >= FStopPos) ForceSequence(FNTrackFadeTime);
}

void TPlayList::LoadFromXML(const TGXMLNode& Node) {
    FList.clear();
    FIgnoreList.clear();
    // Missing attributes keep the current values, except Shuffled, which defaults to true.
    const int Current = Node.GetIntAttrDef("CurrentItem", FCurrentIdx);
    const bool Shuffled = Node.GetBoolAttrDef("Shuffled", true);
    const bool Stopped = Node.GetBoolAttrDef("Stopped", FStopped);
    const bool Enabled = Node.GetBoolAttrDef("Enabled", FEnabled);
    const int Volume = Node.GetIntAttrDef("Volume", FVolume);
    if (Volume < 0 || Volume > MaxVolume)
        throw Error(Format("Invalid play list volume %d (line %d)", Volume, Node.GetLine()));
    for (const TGXMLNode* Track : Node.GetChilds("Track")) {
        const std::string& URL = Track->GetStrAttr("URL");
        const int Order = Track->GetIntAttr("Order");
        // Repeated URLs after the first are dropped.
        if (IndexOf(URL) < 0) FList.push_back({URL, Order});
    }
    for (const TGXMLNode* Track : Node.GetChilds("DisallowedTrack")) {
        const std::string& URL = Track->GetStrAttr("URL");
        if (!IsDisallowed(URL))
            FIgnoreList.insert(
                std::lower_bound(FIgnoreList.begin(), FIgnoreList.end(), URL, LessIgnoringCase), URL);
    }
    // Orders that are not 1..Count each once (an edited or damaged file) would leave tracks that
    // never play: they are renumbered, keeping their relative order.
    std::vector<int> Orders;
    for (const TTrack& Track : FList)
        Orders.push_back(Track.Order);
    std::sort(Orders.begin(), Orders.end());
    bool Valid = true;
    // Valid only if the sorted orders are exactly 1..Count: orders 2, 5, 5 fail and become 1, 2,
    // 3, equal orders keeping list order.
    for (std::size_t I = 0; I < Orders.size(); ++I)
        Valid = Valid && Orders[I] == int(I) + 1;
    if (!Valid) {
        std::vector<std::size_t> ByOrder(FList.size());
        for (std::size_t I = 0; I < ByOrder.size(); ++I)
            ByOrder[I] = I;
        std::stable_sort(ByOrder.begin(), ByOrder.end(),
                         [this](std::size_t A, std::size_t B) { return FList[A].Order < FList[B].Order; });
        for (std::size_t I = 0; I < ByOrder.size(); ++I)
            FList[ByOrder[I]].Order = int(I) + 1;
    }
    // Clamped to 0..Count; 0 means no current track.
    FCurrentIdx = std::clamp(Current, 0, GetCount());
    FShuffled = Shuffled;
    FStopped = Stopped;
    FEnabled = Enabled;
    FVolume = Volume;
    PreloadTracks();
    // Music never resumes by itself after loading.
    FStopped = true;
}

// Writes the attributes and children LoadFromXML reads, the disallowed entries in their sorted
// order.
void TPlayList::SaveToXML(TGXMLNode& Node) const {
    Node.SetName("PlayList");
    Node.SetIntAttr("CurrentItem", FCurrentIdx);
    Node.SetBoolAttr("Shuffled", FShuffled);
    Node.SetBoolAttr("Stopped", FStopped);
    Node.SetBoolAttr("Enabled", FEnabled);
    Node.SetIntAttr("Volume", FVolume);
    for (const TTrack& Track : FList) {
        TGXMLNode* Child = Node.AddChild("Track");
        Child->SetStrAttr("URL", Track.URL);
        Child->SetIntAttr("Order", Track.Order);
    }
    for (const std::string& URL : FIgnoreList)
        Node.AddChild("DisallowedTrack")->SetStrAttr("URL", URL);
}

// Registers these methods and properties in the class description; Volume writes go through
// SetVolumeNow, so they take effect without a fade.
TG_DEFINE_CLASS_DESC(TPlayList, B.Method("AddTrack", &TPlayList::AddTrack)
                                    .Method("AllowTrack", &TPlayList::AllowTrack)
                                    .Method("DisallowTrack", &TPlayList::DisallowTrack)
                                    .Method("DisallowAllTracks", &TPlayList::DisallowAllTracks)
                                    .Method("ClearDisallowedList", &TPlayList::ClearDisallowedList)
                                    .Method("Next", &TPlayList::Next)
                                    .Method("Prev", &TPlayList::Prev)
                                    .Method("Play", &TPlayList::Play)
                                    .Method("Stop", &TPlayList::Stop)
                                    .Method("PlayTrack", &TPlayList::PlayTrack)
                                    .Method("PlayTrackEx", &TPlayList::PlayTrackEx)
                                    .Method("PlayEvent", &TPlayList::PlayEvent)
                                    .Method("PlaySequence", &TPlayList::PlaySequence)
                                    .Method("PlayExclusively", &TPlayList::PlayExclusively)
                                    .Method("ForceSequence", &TPlayList::ForceSequence)
                                    .Method("SetVolume", &TPlayList::SetVolume)
                                    .Method("SetShuffled", &TPlayList::SetShuffled)
                                    .Method("Update", &TPlayList::Update)
                                    .Property("Shuffled", &TPlayList::GetShuffled, &TPlayList::SetShuffled)
                                    .Property("Stopped", &TPlayList::GetStopped)
                                    .Property("Enabled", &TPlayList::GetEnabled, &TPlayList::SetEnabled)
                                    .Property("Volume", &TPlayList::GetVolume, &TPlayList::SetVolumeNow)
                                    .Property("AutoSwitching", &TPlayList::GetAutoSwitching,
                                              &TPlayList::SetAutoSwitching)
                                    .Property("Count", &TPlayList::GetCount))
