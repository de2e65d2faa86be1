#include "UResourceLoader.h"
#include "MemoryFileSystem.h"
#include "ResourceTestSupport.h"
#include "UGSFS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <latch>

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

TEST_F(ResourceLoaderTest, LoaderThreadsGetTheirShareOfTheTime) {
    // A clock where every hand-over measures 8 ms and frames last 5 ms: the loaders are resumed
    // until they have had 80% of the time, then skipped until the main thread catches up.
    TResourceLoader& Loader = Library.GetResourceLoader();
    Loader.AddCustomHandler([](const std::string&) { return true; });
    for (int I = 0; I < 1000; ++I)
        Loader.Add("@Task");
    std::uint32_t Now = 0;
    int HandOvers = 0;
    Loader.GetThreads().SetClock([&] { return Now; },
                                 [&](std::uint32_t) {
                                     Now += 8;
                                     ++HandOvers;
                                 });
    Loader.GetThreads().Add();
    for (int Frame = 0; Frame < 200; ++Frame)
        Loader.GetThreads().Execute(0.005f, 0.8f);
    const double Main = Loader.GetThreads().GetMainThreadTime();
    const double Auxiliary = Loader.GetThreads().GetAuxiliaryThreadsTime();
    EXPECT_NEAR(Auxiliary / (Main + Auxiliary), 0.8, 0.05);
    EXPECT_LT(HandOvers, 200);
    EXPECT_GT(HandOvers, 50);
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
