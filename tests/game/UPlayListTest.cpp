// The music play list over the offline mixer: its play order (plain and shuffled from the seeded
// generator), adding tracks, disallowed tracks, next and previous round the ends, fades, timed
// sequences, restarts, the "NoMusic" switch, and the saved "PlayList" element.
#include "UPlayList.h"
#include "MemoryFileSystem.h"
#include "PlayListTestSupport.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGRandom.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGStream.h"
#include "UGUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr double Frame = 0.05; // seconds per simulated frame

class PlayListTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto Offline = std::make_unique<TGMixerOffline>();
        Mixer = Offline.get();
        Device.reset(new TGAudioDevice(nullptr, std::move(Offline)));
        Device->SetMusicVolume(100);
        Host.AddSound("Music\\A.ogg", 2.0, 300);
        Host.AddSound("Music\\B.ogg", 2.0, 500);
        Host.AddSound("Music\\C.ogg", 2.0, 700);
    }
    void TearDown() override {
        List.reset();
        Device.reset();
    }
    // A list of the host's tracks in their plain order (A 1, B 2, C 3).
    TPlayList& MakeList(bool DisabledByFCM = false) {
        List.reset(new TPlayList(nullptr, Host, DisabledByFCM));
        List->SetShuffled(false);
        return *List;
    }
    // Simulated frames: the mixer plays, the device sweeps, the list updates.
    void Run(double Seconds) {
        for (double T = 0; T < Seconds - 1e-9; T += Frame) {
            Mixer->Render(int(Frame * MixerRate));
            Device->OnTimer();
            if (List) List->Update(float(Frame));
        }
    }
    TGAudio* Sound(const std::string& URL) { return Host.Sounds.at(URL).get(); }
    // The piece the device plays now, as a URL ("" when none).
    std::string Current() {
        for (auto& [URL, Sound] : Host.Sounds)
            if (Device->GetCurrentMusic() == Sound.get()) return URL;
        return "";
    }
    // The volume the mixer plays the current piece at.
    int CurrentVolume() {
        auto* State = dynamic_cast<TGSoundState*>(Device->GetCurrentMusicState());
        EXPECT_NE(State, nullptr);
        TGChannelAttributes Attributes;
        if (!State || !Mixer->ChannelGetAttributes(State->GetBassHandle(), Attributes)) return -1;
        return Attributes.Volume;
    }
    std::map<std::string, int> Orders() const {
        std::map<std::string, int> Result;
        for (const TPlayList::TTrack& Track : List->GetTracks())
            Result[Track.URL] = Track.Order;
        return Result;
    }
    // Loads a saved element into a new list.
    TPlayList& LoadList(const std::string& XML) {
        MakeList();
        TGXMLNode Node;
        Node.LoadFromString(XML);
        List->LoadFromXML(Node);
        return *List;
    }

    TGMixerOffline* Mixer = nullptr;
    TGPtr<TGAudioDevice> Device;
    TFakePlayListHost Host;
    TGPtr<TPlayList> List;
};

} // namespace

TEST_F(PlayListTest, ConstructionReadsEveryTrackShufflesFromTheSeedAndLoadsThem) {
    std::set<std::vector<int>> Seen;
    for (std::uint32_t Seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(Seed);
        std::vector<int> First;
        for (int Round = 0; Round < 2; ++Round) {
            RandSeed = Seed;
            Host.Loads = 0;
            List.reset(new TPlayList(nullptr, Host, false));
            EXPECT_EQ(Host.Loads, 3) << "every track is loaded";
            EXPECT_TRUE(List->GetShuffled());
            EXPECT_TRUE(List->GetStopped());
            EXPECT_TRUE(List->GetEnabled());
            EXPECT_TRUE(List->GetAutoSwitching());
            EXPECT_EQ(List->GetVolume(), 100);
            EXPECT_EQ(List->GetCurrentIdx(), 0);
            std::vector<int> Order;
            for (const std::string& URL : Host.URLs)
                Order.push_back(List->GetTracks()[std::size_t(List->IndexOf(URL))].Order);
            std::vector<int> Sorted = Order;
            std::sort(Sorted.begin(), Sorted.end());
            EXPECT_EQ(Sorted, (std::vector<int>{1, 2, 3})) << "the orders are 1..Count, each once";
            if (Round == 0)
                First = Order;
            else
                EXPECT_EQ(Order, First) << "the same seed gives the same order";
        }
        Seen.insert(First);
    }
    EXPECT_GE(Seen.size(), 3u) << "different seeds give different orders";
    List->SetShuffled(false);
    EXPECT_EQ(Orders(),
              (std::map<std::string, int>{{"Music\\A.ogg", 1}, {"Music\\B.ogg", 2}, {"Music\\C.ogg", 3}}));
}

TEST_F(PlayListTest, AddedTrackTakesTheCurrentPlaceInTheOrder) {
    struct TCase {
        const char* Saved; // the list before
        std::map<std::string, int> Expected;
        int ExpectedCurrent;
    } Cases[] = {
        // The current order 2: the new track takes it, the later ones move on.
        {R"(<PlayList CurrentItem="2"><Track URL="A" Order="1"/><Track URL="B" Order="2"/>
              <Track URL="C" Order="3"/></PlayList>)",
         {{"A", 1}, {"N", 2}, {"B", 3}, {"C", 4}},
         2},
        // No current track yet: the new one goes before the last.
        {R"(<PlayList CurrentItem="0"><Track URL="A" Order="1"/><Track URL="B" Order="2"/>
              <Track URL="C" Order="3"/></PlayList>)",
         {{"A", 1}, {"B", 2}, {"N", 3}, {"C", 4}},
         3},
        // An empty list: the first track takes order 1.
        {R"(<PlayList CurrentItem="0"/>)", {{"N", 1}}, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Saved);
        LoadList(Case.Saved);
        const int Added = List->AddTrack("N");
        EXPECT_EQ(Added, List->GetCount() - 1);
        EXPECT_EQ(Orders(), Case.Expected);
        EXPECT_EQ(List->GetCurrentIdx(), Case.ExpectedCurrent);
        // A track already there only answers its index (letter case ignored).
        EXPECT_EQ(List->AddTrack("n"), Added);
        EXPECT_EQ(Orders(), Case.Expected);
    }
}

TEST_F(PlayListTest, NextAndPrevGoRoundTheEndsSkippingDisallowedTracks) {
    MakeList();
    List->Play();
    EXPECT_FALSE(List->GetStopped());
    EXPECT_EQ(Current(), "Music\\A.ogg");
    struct TStep {
        std::function<void(TPlayList&)> Act;
        const char* Expected;
    } Steps[] = {
        {[](TPlayList& L) { L.Next(); }, "Music\\B.ogg"},
        {[](TPlayList& L) { L.Next(); }, "Music\\C.ogg"},
        {[](TPlayList& L) { L.Next(); }, "Music\\A.ogg"}, // past the last: the first
        {[](TPlayList& L) { L.Prev(); }, "Music\\C.ogg"}, // before the first: the last
        {[](TPlayList& L) { L.Prev(); }, "Music\\B.ogg"},
        {[](TPlayList& L) { L.DisallowTrack("music\\c.ogg"); }, "Music\\B.ogg"}, // not current: plays on
        {[](TPlayList& L) { L.Next(); }, "Music\\A.ogg"},                        // C is skipped
        {[](TPlayList& L) { L.Prev(); }, "Music\\B.ogg"},
        {[](TPlayList& L) { L.Prev(); }, "Music\\A.ogg"},
        {[](TPlayList& L) { L.Prev(); }, "Music\\B.ogg"},                        // wraps past C
        {[](TPlayList& L) { L.DisallowTrack("Music\\B.ogg"); }, "Music\\A.ogg"}, // current: moves on
        {[](TPlayList& L) {
             L.AllowTrack("Music\\C.ogg");
             L.Next();
         },
         "Music\\C.ogg"},
        {[](TPlayList& L) {
             L.SetEnabled(false);
             L.Next();
             L.Prev();
         },
         "Music\\C.ogg"}, // disabled
        {[](TPlayList& L) {
             L.SetEnabled(true);
             L.ClearDisallowedList();
             L.Next();
         },
         "Music\\A.ogg"},
        {[](TPlayList& L) { L.Next(); }, "Music\\B.ogg"},
    };
    int Index = 0;
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Index++);
        Step.Act(*List);
        EXPECT_EQ(Current(), Step.Expected);
        EXPECT_EQ(List->TrackOfOrder(List->GetCurrentIdx()), Step.Expected);
    }
}

TEST_F(PlayListTest, WithEveryTrackDisallowedNextTriesEachOnceAndPlaysNothing) {
    MakeList();
    List->Play();
    List->DisallowAllTracks("");
    EXPECT_EQ(List->GetDisallowed().size(), 3u);
    const int Before = List->GetCurrentIdx();
    List->Next();
    List->Prev();
    EXPECT_EQ(Current(), "Music\\A.ogg") << "the piece plays on";
    EXPECT_EQ(List->GetCurrentIdx(), Before);
}

TEST_F(PlayListTest, APieceThatEndsIsFollowedByTheNextOrTheListStops) {
    for (bool AutoSwitching : {true, false}) {
        SCOPED_TRACE(AutoSwitching);
        MakeList();
        List->SetAutoSwitching(AutoSwitching);
        List->Play();
        Run(2.2);
        EXPECT_EQ(Current(), AutoSwitching ? "Music\\B.ogg" : "");
        EXPECT_EQ(List->GetStopped(), !AutoSwitching);
    }
    // An inactive application holds the list where it is.
    MakeList();
    List->Play();
    Host.Active = false;
    Run(2.2);
    EXPECT_EQ(Current(), "Music\\A.ogg");
    Host.Active = true;
    Run(0.1);
    EXPECT_EQ(Current(), "Music\\B.ogg");
}

TEST_F(PlayListTest, PlayExclusivelyKeepsThePieceWhenItEnds) {
    MakeList();
    List->Play();
    List->PlayExclusively("Music\\B.ogg", 0);
    EXPECT_EQ(Current(), "Music\\B.ogg");
    EXPECT_EQ(List->GetDisallowed(), (std::vector<std::string>{"Music\\A.ogg", "Music\\C.ogg"}));
    Run(2.6);
    EXPECT_EQ(Current(), "Music\\B.ogg") << "the only allowed track starts again";
    EXPECT_FALSE(List->GetStopped());
}

TEST_F(PlayListTest, FadesFollowTheWayAPieceStarts) {
    Host.AddSound("Music\\D.ogg", 6.0, 900);
    MakeList();
    List->SetVolume(80, 0);
    // From silence: a 150 ms fade in.
    List->Play();
    EXPECT_EQ(CurrentVolume(), 0);
    Run(0.1);
    EXPECT_GT(CurrentVolume(), 0);
    EXPECT_LT(CurrentVolume(), 80);
    Run(0.1);
    EXPECT_EQ(CurrentVolume(), 80);
    // Moving on while playing: a 2000 ms cross-fade (here round the first end, to D).
    List->Prev();
    EXPECT_EQ(Current(), "Music\\D.ogg");
    Run(1.0);
    EXPECT_NEAR(CurrentVolume(), 40, 4);
    Run(1.1);
    EXPECT_EQ(CurrentVolume(), 80);
    // The volume slides the current piece.
    List->SetVolume(20, 1000);
    Run(0.5);
    EXPECT_NEAR(CurrentVolume(), 50, 4);
    EXPECT_EQ(List->GetVolume(), 20);
    // Stop fades out; the list is stopped at once and does not move on.
    List->Stop(500);
    EXPECT_TRUE(List->GetStopped());
    Run(0.6);
    ASSERT_NE(Device->GetCurrentMusicState(), nullptr);
    EXPECT_TRUE(Device->GetCurrentMusicState()->GetIsStopped());
    Run(1.0);
    EXPECT_EQ(Current(), "Music\\D.ogg");
    EXPECT_TRUE(List->GetStopped());
}

TEST_F(PlayListTest, ASequenceMovesToTheSecondTrackAtTheStopPosition) {
    MakeList();
    List->Play();
    Run(0.3);
    List->PlaySequence("Music\\B.ogg", 200, 1000, 0, "Music\\C.ogg", 500, 400);
    EXPECT_EQ(Current(), "Music\\B.ogg");
    EXPECT_EQ(List->GetNextTrackURL(), "Music\\C.ogg");
    EXPECT_NEAR(Device->GetCurrentMusicState()->GetPlayingPosition(), 0.2, 0.01);
    Run(0.75);
    EXPECT_EQ(Current(), "Music\\B.ogg") << "before 1 s";
    Run(0.1);
    EXPECT_EQ(Current(), "Music\\C.ogg");
    EXPECT_EQ(List->GetNextTrackURL(), "");
    EXPECT_NEAR(Device->GetCurrentMusicState()->GetPlayingPosition(), 0.5, 0.06);
    EXPECT_LT(CurrentVolume(), 100) << "the 400 ms cross-fade";
    Run(0.45);
    EXPECT_EQ(CurrentVolume(), 100);

    // ForceSequence moves on at once with its own cross-fade; Next takes a pending sequel even
    // while automatic advancing is off.
    List->PlaySequence("Music\\A.ogg", 0, 1900, 0, "Music\\B.ogg", 0, 0);
    List->ForceSequence(0);
    EXPECT_EQ(Current(), "Music\\B.ogg");
    List->PlaySequence("Music\\A.ogg", 0, 1900, 0, "Music\\C.ogg", 0, 0);
    List->SetEnabled(false);
    List->Next();
    EXPECT_EQ(Current(), "Music\\C.ogg");
}

TEST_F(PlayListTest, RestartingThePiecePlayingFadesItOutAndStartsItAgain) {
    MakeList();
    List->Play();
    Run(1.0);
    List->PlayTrackEx("Music\\A.ogg", 1500, 300, true);
    TGAudioState* State = Device->GetCurrentMusicState();
    Run(0.1);
    EXPECT_LT(CurrentVolume(), 100);
    EXPECT_GT(State->GetPlayingPosition(), 1.0f) << "not yet restarted";
    Run(0.15);
    EXPECT_EQ(Device->GetCurrentMusicState(), State);
    EXPECT_NEAR(State->GetPlayingPosition(), 0.3 + 0.05, 0.06) << "restarted at 300 ms";
    Run(0.1);
    EXPECT_EQ(CurrentVolume(), 100);
    // Without AllowRestart the current piece plays on.
    const float Position = State->GetPlayingPosition();
    List->PlayTrack("Music\\A.ogg");
    Run(0.1);
    EXPECT_GT(State->GetPlayingPosition(), Position);
    EXPECT_EQ(CurrentVolume(), 100);
    // A URL that is not in the list plays nothing.
    for (const char* Missing : {"Music\\Nowhere.ogg", ""}) {
        List->PlayTrack(Missing);
        List->PlayExclusively(Missing, 0);
        List->PlayEvent(Missing, 0);
        List->PlaySequence(Missing, 0, 0, 0, "Music\\B.ogg", 0, 0);
        EXPECT_EQ(Device->GetCurrentMusicState(), State) << Missing;
        EXPECT_EQ(List->GetNextTrackURL(), "");
        EXPECT_TRUE(List->GetDisallowed().empty()) << "no track is shut out for it";
    }
    // A disallowed track is not played as a track, but as event music it is.
    List->DisallowTrack("Music\\C.ogg");
    List->PlayTrack("Music\\C.ogg");
    EXPECT_EQ(Current(), "Music\\A.ogg");
    List->PlayEvent("Music\\C.ogg", 0);
    EXPECT_EQ(Current(), "Music\\C.ogg");
}

TEST_F(PlayListTest, TheNoMusicSwitchLeavesTheListAlone) {
    MakeList(true);
    struct TCase {
        const char* Name;
        std::function<void(TPlayList&)> Act;
    } Cases[] = {
        {"Play", [](TPlayList& L) { L.Play(); }},
        {"Next", [](TPlayList& L) { L.Next(); }},
        {"Prev", [](TPlayList& L) { L.Prev(); }},
        {"PlaySequence",
         [](TPlayList& L) { L.PlaySequence("Music\\A.ogg", 0, 500, 0, "Music\\B.ogg", 0, 0); }},
    };
    for (const TCase& Case : Cases) {
        Case.Act(*List);
        EXPECT_EQ(Current(), "") << Case.Name;
        EXPECT_TRUE(List->GetStopped()) << Case.Name;
        EXPECT_EQ(List->GetCurrentIdx(), 0) << Case.Name;
    }
    // A piece that plays anyway (an event) is neither stopped nor followed.
    List->PlayEvent("Music\\A.ogg", 0);
    List->Stop(0);
    EXPECT_FALSE(List->GetStopped());
    Run(2.5);
    EXPECT_FALSE(List->GetStopped());
    EXPECT_EQ(Current(), "Music\\A.ogg");
}

TEST_F(PlayListTest, TheSavedElementRoundTrips) {
    RandSeed = 42;
    List.reset(new TPlayList(nullptr, Host, false));
    List->AddTrack("Music\\Extra.ogg");
    List->DisallowTrack("Music\\B.ogg");
    List->DisallowTrack("Music\\A.ogg");
    List->SetVolume(40, 0);
    List->SetEnabled(false);
    List->PlayTrack("Music\\C.ogg");
    const auto SavedOrders = Orders();
    const int SavedCurrent = List->GetCurrentIdx();

    TGXMLNode Saved("PlayList");
    List->SaveToXML(Saved);
    EXPECT_EQ(Saved.GetIntAttr("CurrentItem"), SavedCurrent);
    EXPECT_EQ(Saved.GetStrAttr("Shuffled"), "True");
    EXPECT_EQ(Saved.GetStrAttr("Stopped"), "False");
    EXPECT_EQ(Saved.GetStrAttr("Enabled"), "False");
    EXPECT_EQ(Saved.GetIntAttr("Volume"), 40);
    ASSERT_EQ(Saved.GetChilds("Track").GetCount(), 4);
    ASSERT_EQ(Saved.GetChilds("DisallowedTrack").GetCount(), 2);
    EXPECT_EQ(Saved.GetChilds("DisallowedTrack").GetItem(0)->GetStrAttr("URL"), "Music\\A.ogg");

    // Another profile's list, read from the text: the saved tracks replace the resources' ones.
    const std::string Text = Saved.SaveToString();
    Host.Loads = 0;
    LoadList(Text);
    EXPECT_EQ(Orders(), SavedOrders);
    EXPECT_EQ(List->GetCurrentIdx(), SavedCurrent);
    EXPECT_TRUE(List->GetShuffled());
    EXPECT_FALSE(List->GetEnabled());
    EXPECT_EQ(List->GetVolume(), 40);
    EXPECT_EQ(List->GetDisallowed(), (std::vector<std::string>{"Music\\A.ogg", "Music\\B.ogg"}));
    EXPECT_TRUE(List->GetStopped()) << "music does not resume by itself";
    EXPECT_GE(Host.Loads, 4) << "every saved track is loaded";
    TGXMLNode Again("PlayList");
    List->SaveToXML(Again);
    Again.SetBoolAttr("Stopped", false);
    EXPECT_EQ(Again.SaveToString(), Text);
}

TEST_F(PlayListTest, DamagedSavedElementsFailOrAreMended) {
    for (const char* Bad :
         {R"(<PlayList Volume="101"/>)", R"(<PlayList Volume="-1"/>)",
          R"(<PlayList><Track URL="A"/></PlayList>)", R"(<PlayList><Track Order="1"/></PlayList>)"}) {
        SCOPED_TRACE(Bad);
        EXPECT_THROW(LoadList(Bad), Exception);
    }
    // Orders that are not 1..Count once each are renumbered in their order; the current one is
    // kept within the list.
    LoadList(R"(<PlayList CurrentItem="9"><Track URL="A" Order="7"/><Track URL="B" Order="2"/>
                  <Track URL="C" Order="7"/><Track URL="a" Order="1"/></PlayList>)");
    EXPECT_EQ(Orders(), (std::map<std::string, int>{{"A", 2}, {"B", 1}, {"C", 3}}));
    EXPECT_EQ(List->GetCurrentIdx(), 3);
    // Defaults: shuffled, the other values as they were.
    LoadList(R"(<PlayList/>)");
    EXPECT_TRUE(List->GetShuffled());
    EXPECT_TRUE(List->GetEnabled());
    EXPECT_EQ(List->GetVolume(), 100);
    EXPECT_EQ(List->GetCount(), 0);
}

TEST_F(PlayListTest, TheResourcesMusicTracksAreEveryOggUnderSfxMusic) {
    TGAudio::Register();
    TGResourceLibrary Library;
    auto* Files = new TMemoryFileSystem();
    // The decoder reads the data, not the name: a WAV stands in for an Ogg file.
    Files->Put("sfx\\Music\\One.ogg", mixertest::SineWav(300, 1.0));
    Files->Put("sfx\\Music\\Two.ogg", mixertest::SineWav(400, 1.0));
    Files->Put("sfx\\Music\\Notes.txt", "not music");
    Files->Put("sfx\\Music\\Old\\Three.ogg", mixertest::SineWav(500, 1.0));
    Files->Put("sfx\\Game\\Wind.ogg", mixertest::SineWav(600, 1.0));
    Library.Load(Files, rdtCommon);
    TResourcePlayListHost Resources(&Library);
    std::vector<std::string> Found = Resources.FindTracks();
    ASSERT_EQ(Found.size(), 2u);
    std::sort(Found.begin(), Found.end());
    // (This file system keeps its names in lower case.)
    EXPECT_TRUE(SameText(Found[0], "Music\\One.ogg")) << Found[0];
    EXPECT_TRUE(SameText(Found[1], "Music\\Two.ogg")) << Found[1];
    EXPECT_NE(Resources.LoadTrack("Music\\One.ogg"), nullptr);
    EXPECT_EQ(Resources.LoadTrack("Music\\Missing.ogg"), nullptr);

    List.reset(new TPlayList(nullptr, Resources, false));
    EXPECT_TRUE(Library.IsLoaded("Music\\One.ogg") && Library.IsLoaded("Music\\Two.ogg")) << "preloaded";
    List->SetShuffled(false);
    List->Play();
    EXPECT_EQ(Device->GetCurrentMusic(), Library.Get<TGAudio>(List->TrackOfOrder(1)));
    List.reset();
    Device->StopMusic();
    Library.Clear();
    UnregisterAllResources();
}
