// The engine's globals and their one owner: the order they are made and freed in, and the
// namespace-scope objects they replaced (the particle manager, the complication tester).
#include "AppTestSupport.h"
#include "UGAnimationComplicationTester.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGParticleSystem.h"
#include "UGResourceLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EngineGlobalsTest, FreesTheLastAdoptedFirstAndGoesOnPastAFailure) {
    std::vector<std::string> Freed;
    {
        TGEngineGlobals Globals;
        Globals.Adopt("AD", [&] { Freed.push_back("AD"); });
        Globals.Adopt("GD", [&] { Freed.push_back("GD"); });
        Globals.Adopt("Broken", [&] {
            Freed.push_back("Broken");
            throw Error("cannot");
        });
        Globals.Adopt("GameScreen", [&] { Freed.push_back("GameScreen"); });
        EXPECT_EQ(Globals.GetNames(), (std::vector<std::string>{"AD", "GD", "Broken", "GameScreen"}));
        TGODSHook Previous = SetODSHook([](std::string_view) {});
        Globals.FreeAll();
        SetODSHook(Previous);
        EXPECT_TRUE(Globals.GetNames().empty());
        Globals.Adopt("Late", [&] { Freed.push_back("Late"); });
    } // the destructor frees what is still adopted
    EXPECT_EQ(Freed, (std::vector<std::string>{"GameScreen", "Broken", "GD", "AD", "Late"}));
}

// Devices that write into a shared log when they go, to see the order of the tear-down.
class TLoggedFrameSink : public TGNullFrameSink {
public:
    explicit TLoggedFrameSink(std::vector<std::string>& Log) : FLog(Log) {}
    ~TLoggedFrameSink() override {
        // The resources hold the device's textures: they must be gone already.
        FLog.push_back(std::string("GD") + (App->GetResourceLibrary() ? " with resources" : ""));
    }

private:
    std::vector<std::string>& FLog;
};

class TLoggedAudioSink : public TGNullAudioSink {
public:
    explicit TLoggedAudioSink(std::vector<std::string>& Log) : FLog(Log) {}
    ~TLoggedAudioSink() override { FLog.push_back(std::string("AD") + (PM ? " with particles" : "")); }

private:
    std::vector<std::string>& FLog;
};

class TGlobalsApp : public TGApp {
    TG_CLASS(TGlobalsApp, TGApp)
    TGlobalsApp(const TGAppParams& Params, std::vector<std::string>& Log) : TGApp(Params), FLog(Log) {}

protected:
    std::unique_ptr<IGAudioSink> CreateAudioDevice() override {
        return std::make_unique<TLoggedAudioSink>(FLog);
    }
    std::unique_ptr<IGFrameSink> CreateGraphicsDevice() override {
        return std::make_unique<TLoggedFrameSink>(FLog);
    }
    void FreeResourceLibrary() override {
        FLog.push_back(std::string("Resources") + (AnimationComplicationTester ? " with tester" : ""));
        inherited::FreeResourceLibrary();
    }

private:
    std::vector<std::string>& FLog;
};

class AppGlobalsTest : public ::testing::Test {
protected:
    TAppEnvironment Env;
    std::vector<std::string> Log;
};

TEST_F(AppGlobalsTest, TheApplicationMakesItsGlobalsInOrderAndFreesThemInReverse) {
    ASSERT_EQ(PM, nullptr);
    ASSERT_EQ(AnimationComplicationTester, nullptr);
    TGPtr<TGlobalsApp> A(new TGlobalsApp(Env.Params(), Log));
    A->Initialize();
    EXPECT_EQ(A->GetGlobals().GetNames(),
              (std::vector<std::string>{"AD", "GD", "PM", "ResourceLibrary", "AnimationComplicationTester"}));
    EXPECT_NE(PM, nullptr);
    EXPECT_NE(AnimationComplicationTester, nullptr);
    // The game's globals come after the engine's and go before them.
    A->GetGlobals().Adopt("GameScreen", [&] {
        Log.push_back(std::string("GameScreen") + (A->GetResourceLibrary() ? " with resources" : ""));
    });
    A->Finalize();
    EXPECT_EQ(Log, (std::vector<std::string>{"GameScreen with resources", "Resources", "GD", "AD"}));
    EXPECT_EQ(PM, nullptr);
    EXPECT_EQ(AnimationComplicationTester, nullptr);
    EXPECT_EQ(A->GetResourceLibrary(), nullptr);
    EXPECT_TRUE(A->GetGlobals().GetNames().empty());
}

TEST_F(AppGlobalsTest, AnApplicationThatWasNotFinalisedFreesItsGlobalsInTheSameOrder) {
    {
        TGPtr<TGlobalsApp> A(new TGlobalsApp(Env.Params(), Log));
        A->Initialize();
    }
    // (The application's own overrides are gone by then; the library goes all the same.)
    EXPECT_EQ(Log, (std::vector<std::string>{"GD", "AD"}));
    EXPECT_EQ(PM, nullptr);
    EXPECT_EQ(AnimationComplicationTester, nullptr);
    EXPECT_EQ(App, nullptr);
}

TEST(ParticleManagerTest, ManagersNestAndWithoutOneNoSystemHasAnHeir) {
    ASSERT_EQ(PM, nullptr);
    TGParticleSystem Heir;
    {
        TGParticleHeirGuard Nothing(&Heir); // no manager: a guard does nothing
        EXPECT_EQ(PM, nullptr);
    }
    TGParticleManager Outer;
    EXPECT_EQ(PM, &Outer);
    {
        TGParticleManager Inner;
        EXPECT_EQ(PM, &Inner);
        TGParticleHeirGuard Guard(&Heir);
        EXPECT_EQ(Inner.GetParticleHeir(), &Heir);
        EXPECT_EQ(Outer.GetParticleHeir(), nullptr);
    }
    EXPECT_EQ(PM, &Outer);
    EXPECT_EQ(Outer.GetParticleHeir(), nullptr);
}

TEST(ParticleManagerTest, ParticlesOfADyingSystemMoveToTheHeir) {
    TGParticleManager Manager;
    TGParticleSystem Heir;
    auto* Dying = new TGParticleSystem();
    auto* Spark = new TGParticleSystem(Dying); // any graphic serves as a particle here
    Dying->Add(Spark);
    {
        TGParticleHeirGuard Guard(&Heir);
        TGObject::Free(Dying);
    }
    ASSERT_EQ(Heir.GetCount(), 1);
    EXPECT_EQ(Heir.GetItem(0), Spark);
    EXPECT_EQ(Spark->GetOwner(), &Heir);
}

} // namespace
