#include "UResourceLoader.h"
#include "MemoryFileSystem.h"
#include "ResourceTestSupport.h"
#include "UGSFS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <latch>
#include <mutex>

namespace {

class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        RegisterResource<TDoc>("win", {".doc"});
        Files = new TMemoryFileSystem();
        Files->Put("win\\A.doc", "<Doc Title=\"a\"/>");
        Files->Put("win\\Holder.doc", "<Doc Title=\"h\" LinkURL=\"A.doc\"/>");
        Files->Put("win\\X.doc", "<Doc Title=\"x\" LinkURL=\"Y.doc\"/>");
        Files->Put("win\\Y.doc", "<Doc Title=\"y\" LinkURL=\"X.doc\"/>");
        for (int I = 0; I < 20; ++I)
            Files->Put("win\\Many" + std::to_string(I) + ".doc", "<Doc Title=\"m\"/>");
        Library.Load(Files, rdtCommon);
        Previous = SetODSHook([](std::string_view) {});
    }
    void TearDown() override {
        SetODSHook(Previous);
        UnregisterAllResources();
    }

    TResourceLibrary Library;
    TMemoryFileSystem* Files = nullptr;
    TGODSHook Previous;
};

TEST_F(ResourceLoaderTest, TwoThreadsAskingForOneURLLoadItOnce) {
    // The first thread's load goes on only once the second is seen waiting for it; then the
    // second finds the first one's resource.
    std::atomic<int> Opens{0};
    std::promise<void> FirstLoading, SecondWaiting;
    std::future<void> SecondWaits = SecondWaiting.get_future();
    std::vector<std::string> Waited; // written by the waiting thread, read after it is done
    Library.SetWaitHook([&](const std::string& URL) {
        Waited.push_back(URL);
        SecondWaiting.set_value();
    });
    Files->OnOpen = [&](const std::string&) {
        if (++Opens > 1) return; // a second load: the failure shows below
        FirstLoading.set_value();
        EXPECT_EQ(SecondWaits.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "the second thread never waited";
    };
    auto First = std::async(std::launch::async, [&] { return Library.GetResource("A.doc"); });
    FirstLoading.get_future().wait();
    auto Second = std::async(std::launch::async, [&] { return Library.GetResource("a.DOC"); });
    TGResource* Loaded = First.get();
    EXPECT_EQ(Second.get(), Loaded);
    EXPECT_EQ(Opens, 1);
    EXPECT_EQ(Waited, (std::vector<std::string>{"a.DOC"}));
}

TEST_F(ResourceLoaderTest, UnreferencedResourcesStayWhileALoadIsInFlight) {
    // The load in flight may have looked the resource up without counting it yet.
    Library.GetResource("A.doc");
    std::promise<void> Loading, Release;
    std::shared_future<void> Released = Release.get_future().share();
    Files->OnOpen = [&](const std::string& Name) {
        if (Name != "win\\many0.doc") return;
        Loading.set_value();
        Released.wait();
    };
    auto Load = std::async(std::launch::async, [&] { return Library.GetResource("Many0.doc"); });
    Loading.get_future().wait();
    EXPECT_EQ(Library.RemoveByURL("A.doc"), 2);
    Release.set_value();
    Load.get();
    EXPECT_EQ(Library.RemoveByURL("A.doc"), 0);
    EXPECT_FALSE(Library.IsLoaded("A.doc"));
}

TEST_F(ResourceLoaderTest, ACycleAcrossThreadsEndsInAStubInsteadOfWaitingForever) {
    // X asks for Y while Y, on another thread, asks for X.
    std::latch BothOpened(2);
    Files->OnOpen = [&](const std::string& Name) {
        if (Name == "win\\x.doc" || Name == "win\\y.doc") BothOpened.arrive_and_wait();
    };
    auto X = std::async(std::launch::async, [&] { return static_cast<TDoc*>(Library.GetResource("X.doc")); });
    auto Y = std::async(std::launch::async, [&] { return static_cast<TDoc*>(Library.GetResource("Y.doc")); });
    ASSERT_EQ(X.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(Y.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    TDoc* LoadedX = X.get();
    TDoc* LoadedY = Y.get();
    // At least one of them gave up; whatever loaded fully points at the other.
    EXPECT_TRUE(LoadedX->Title.empty() || LoadedY->Title.empty());
    if (!LoadedX->Title.empty()) {
        EXPECT_EQ(LoadedX->Link, LoadedY);
    }
    if (!LoadedY->Title.empty()) {
        EXPECT_EQ(LoadedY->Link, LoadedX);
    }
}

TEST_F(ResourceLoaderTest, RemoveByURLKeepsReferencedResources) {
    Library.GetResource("Holder.doc");
    EXPECT_EQ(Library.RemoveByURL("a.DOC"), 2);
    EXPECT_EQ(Library.RemoveByURL("Nothing.doc"), 1);
    EXPECT_EQ(Library.RemoveByURL("Holder.doc"), 0);
    EXPECT_EQ(Library.RemoveByURL("A.doc"), 0);
    EXPECT_FALSE(Library.IsLoaded("A.doc"));
}

TEST_F(ResourceLoaderTest, LoadingLogsListWhatAThreadLoaded) {
    std::vector<std::string> Log;
    Library.SetThreadLoadingLog(std::this_thread::get_id(), &Log);
    Library.GetResource("Holder.doc");
    Library.SetThreadLoadingLog(std::this_thread::get_id(), nullptr);
    Library.GetResource("X.doc");
    EXPECT_EQ(Log, (std::vector<std::string>{"A.doc", "Holder.doc"}));
}

TEST_F(ResourceLoaderTest, LoaderThreadsWorkThroughTheQueueWithCustomHandlers) {
    TResourceLoader& Loader = Library.GetResourceLoader();
    std::atomic<int> Handled{0};
    Loader.AddCustomHandler([&](const std::string& URL) {
        if (URL != "@Player") return false;
        ++Handled;
        return true;
    });
    Loader.Add("@Player");
    for (int I = 0; I < 20; ++I)
        Loader.Add("Many" + std::to_string(I) + ".doc");
    Loader.GetThreads().Add();
    for (int Frame = 0; Frame < 2000 && (Loader.GetCount() > 0 || Library.GetCount() < 20); ++Frame) {
        Loader.GetThreads().Execute(0.016f, 0.8f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Loader.GetCount(), 0);
    EXPECT_EQ(Library.GetCount(), 20);
}

TEST_F(ResourceLoaderTest, NothingLoadsWhileTheApplicationMayNotLoad) {
    TResourceLoader& Loader = Library.GetResourceLoader();
    Loader.Add("A.doc");
    Loader.GetThreads().Add();
    Loader.GetThreads().SetCanLoad([] { return false; });
    for (int Frame = 0; Frame < 20; ++Frame)
        Loader.GetThreads().Execute(0.016f, 0.8f);
    EXPECT_EQ(Loader.GetCount(), 1);
    EXPECT_EQ(Loader.GetThreads().GetMainThreadTime(), 0u);
}

// A clock where every entry takes 8 ms of the loader thread's time and frames last 5 ms: the
// loader thread takes entries until it has had the share asked for, then waits for the frames to
// catch up. The main thread never waits for it.
TEST_F(ResourceLoaderTest, LoaderThreadsGetTheirShareOfTheTime) {
    struct TCase {
        float Share;
        int Frames;
    };
    for (const TCase Case : {TCase{0.8f, 200}, TCase{0.2f, 200}, TCase{0.01f, 400}}) {
        SCOPED_TRACE(Case.Share);
        TResourceLibrary Own;
        TResourceLoader& Loader = Own.GetResourceLoader();
        std::atomic<std::uint64_t> Now{0};
        std::atomic<int> Taken{0};
        Loader.AddCustomHandler([&](const std::string&) {
            Now += 8000;
            ++Taken;
            return true;
        });
        for (int I = 0; I < 10000; ++I)
            Loader.Add("@Task");
        Loader.GetThreads().SetClock([&] { return Now.load(); });
        Loader.GetThreads().Add();
        // The thread stops by itself once it has had its share: idle, with the share spent.
        const auto Settle = [&] {
            for (int Wait = 0; Wait < 20000; ++Wait) {
                if (!Loader.GetThreads().IsBusy()) {
                    const double Main = Loader.GetThreads().GetMainThreadTime();
                    const double Auxiliary = Loader.GetThreads().GetAuxiliaryThreadsTime();
                    if (Auxiliary >= Case.Share * (Main + Auxiliary)) return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ADD_FAILURE() << "the loader thread never stopped";
        };
        for (int Frame = 0; Frame < Case.Frames; ++Frame) {
            Loader.GetThreads().Execute(0.005f, Case.Share);
            Settle();
        }
        const double Main = Loader.GetThreads().GetMainThreadTime();
        const double Auxiliary = Loader.GetThreads().GetAuxiliaryThreadsTime();
        EXPECT_EQ(Main, Case.Frames * 5.0);
        EXPECT_EQ(Auxiliary, Taken * 8.0);
        // Never more than one entry beyond the share.
        EXPECT_GE(Auxiliary / (Main + Auxiliary), Case.Share);
        EXPECT_LE(Auxiliary, Case.Share / (1 - Case.Share) * Main + 8.0);
        EXPECT_GT(Loader.GetCount(), 0);
        Loader.Clear();
    }
}

TEST_F(ResourceLoaderTest, WithoutLoaderThreadsTheCallingThreadTakesItsShareOfTheFrame) {
    TResourceLoader& Loader = Library.GetResourceLoader();
    std::uint64_t Now = 0;
    Loader.GetThreads().SetClock([&] { return Now; });
    int Taken = 0;
    Loader.AddCustomHandler([&](const std::string&) {
        Now += 1000;
        ++Taken;
        return true;
    });
    for (int I = 0; I < 100; ++I)
        Loader.Add("@Task");
    // 80% of a 10 ms frame: 8 entries of 1 ms.
    Loader.GetThreads().Execute(0.010f, 0.8f);
    EXPECT_EQ(Taken, 8);
    // At least one entry, however short the frame.
    Loader.GetThreads().Execute(0.0f, 0.8f);
    EXPECT_EQ(Taken, 9);
}

// Several loader threads: plain resources load side by side, but an ordered entry waits until
// every entry taken before it is done and holds back the entries after it until it is done.
TEST_F(ResourceLoaderTest, OrderedEntriesKeepTheirPlaceAmongSeveralThreads) {
    TResourceLoader& Loader = Library.GetResourceLoader();
    std::mutex Lock;
    std::vector<std::string> Events;
    const auto Record = [&](const std::string& What) {
        std::lock_guard Guard(Lock);
        Events.push_back(What);
    };
    Loader.SetOrderedEntries([](const std::string& URL) { return URL[0] == '#'; });
    Loader.AddCustomHandler([&](const std::string& URL) {
        Record("start " + URL);
        // The slow entries give the other thread every chance to overtake them.
        if (URL[0] == 's') std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Record("end " + URL);
        return true;
    });
    for (const char* URL : {"s1", "s2", "#switch", "a", "b"})
        Loader.Add(URL);
    Loader.GetThreads().Add();
    Loader.GetThreads().Add();
    for (int Frame = 0; Frame < 2000 && Loader.GetPending() > 0; ++Frame) {
        Loader.GetThreads().Execute(0.016f, 0.8f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Loader.GetPending(), 0);
    std::lock_guard Guard(Lock);
    const auto At = [&](const std::string& What) {
        return std::find(Events.begin(), Events.end(), What) - Events.begin();
    };
    ASSERT_EQ(Events.size(), 10u);
    EXPECT_GT(At("start #switch"), At("end s1"));
    EXPECT_GT(At("start #switch"), At("end s2"));
    EXPECT_EQ(At("end #switch"), At("start #switch") + 1);
    EXPECT_GT(At("start a"), At("end #switch"));
    EXPECT_GT(At("start b"), At("end #switch"));
}

// The main thread helps with TryNext, which must never wait: it takes the first entry unless an
// ordered entry is in hand, or the first entry is ordered and anything else is in hand.
TEST_F(ResourceLoaderTest, TryNextTakesAnEntryOnlyWhenThatNeedsNoWaiting) {
    struct TCase {
        const char* InHand; // held by another thread; empty: nothing in hand
        const char* First;
        bool Taken;
    };
    const TCase Cases[] = {
        {"", "x", true},       {"", "#x", true},      {"hold", "x", true},
        {"hold", "#x", false}, {"#hold", "x", false}, {"#hold", "#x", false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.InHand) + " / " + Case.First);
        TResourceLibrary Own;
        TResourceLoader& Loader = Own.GetResourceLoader();
        Loader.SetOrderedEntries([](const std::string& URL) { return URL[0] == '#'; });
        std::promise<void> Holding, Release;
        std::shared_future<void> Released = Release.get_future().share();
        std::atomic<int> Ran{0};
        Loader.AddCustomHandler([&](const std::string& URL) {
            if (URL.find("hold") != std::string::npos) {
                Holding.set_value();
                Released.wait();
            } else {
                ++Ran;
            }
            return true;
        });
        std::future<void> Holder;
        if (*Case.InHand) {
            Loader.Add(Case.InHand);
            Holder = std::async(std::launch::async, [&] { Loader.Next(); });
            Holding.get_future().wait();
        }
        Loader.Add(Case.First);
        EXPECT_EQ(Loader.TryNext(), Case.Taken);
        EXPECT_EQ(Ran, Case.Taken ? 1 : 0);
        EXPECT_EQ(Loader.GetCount(), Case.Taken ? 0 : 1);
        Release.set_value();
        if (Holder.valid()) Holder.get();
        // Once nothing is in hand, the entry left is taken.
        EXPECT_EQ(Loader.TryNext(), !Case.Taken);
        EXPECT_EQ(Ran, 1);
        EXPECT_FALSE(Loader.TryNext()) << "an empty queue";
        EXPECT_EQ(Loader.GetPending(), 0);
    }
}

} // namespace

namespace {

TEST(SingleFileSystemTest, ThreadsReadPrivateCopiesThatRefuseWrites) {
    const auto Folder = std::filesystem::temp_directory_path() / ("gw-sfs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const std::string File = (Folder / "Resources.sfs").string();
    TGSFSWriter Writer;
    for (int I = 0; I < 8; ++I)
        Writer.AddFile("gfx\\File" + std::to_string(I) + ".txt", std::string(5000 + I, char('a' + I)));
    Writer.SaveToFile(File);

    TSingleFileSystem Archive(nullptr, File);
    std::vector<std::future<bool>> Readers;
    for (int I = 0; I < 8; ++I)
        Readers.push_back(std::async(std::launch::async, [&Archive, I] {
            bool Ok = true;
            for (int Round = 0; Round < 50; ++Round) {
                auto Stream = Archive.CreateStream("gfx/file" + std::to_string(I) + ".TXT", fmOpenRead);
                Ok = Ok && Stream->ReadAll() == std::string(5000 + I, char('a' + I));
            }
            return Ok;
        }));
    for (auto& Reader : Readers)
        EXPECT_TRUE(Reader.get());

    auto Stream = Archive.CreateStream("gfx\\File0.txt", fmOpenRead);
    EXPECT_THROW(Stream->WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(Archive.CreateStream("gfx\\New.txt", fmCreate), Exception);
    std::filesystem::remove_all(Folder);
}

} // namespace
