// Sound resources through the resource library: the class by extension, the "Audio" attributes of
// Attributes.xml, loading on several threads at once, and damaged files.
#include "UGSound.h"
#include "MemoryFileSystem.h"
#include "UGAudioDevice.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGResourceLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace mixertest;

namespace {

// Loud.wav's out-of-range Volume and Polyphony are clamped on import; Ambience uses a forward
// slash and is still found under a backslash URL.
const char* const AttributesXML = R"(<Attributes>
  <Resource URL="UI\Click.wav"><Audio Volume="40" Polyphony="3"/></Resource>
  <Resource URL="Game/Ambience.wav"><Audio LoadAsSample="1"/></Resource>
  <Resource URL="UI\Loud.wav"><Audio Volume="400" Polyphony="-2"/></Resource>
  <Resource URL="Music\Tune.xm"><Audio Volume="70" ReverbMix="30" ReverbTime="250"/></Resource>
</Attributes>)";

class SoundResourceTest : public ::testing::Test {
protected:
    // Audio classes are registered before the library loads, and the device runs on the offline
    // mixer; errors from loading go into Errors instead of stopping the test.
    void SetUp() override {
        TGAudio::Register();
        Device.reset(new TGAudioDevice(nullptr, std::make_unique<TGMixerOffline>()));
        Files = new TMemoryFileSystem();
        Files->Put("Attributes.xml", AttributesXML);
        Files->Put("sfx\\UI\\Click.wav", SineWav(1000, 0.1));
        Files->Put("sfx\\UI\\Loud.wav", SineWav(1000, 0.1));
        Files->Put("sfx\\UI\\Plain.wav", SineWav(1000, 0.1));
        Files->Put("sfx\\Game\\Ambience.wav", SineWav(300, 1.0));
        Files->Put("sfx\\Music\\Title.wav", SineWav(300, 1.0));
        Files->Put("sfx\\Music\\Tune.xm", TinyMod());
        Files->Put("sfx\\UI\\Broken.ogg", std::string(50000, 'x'));
        Library.SetErrorCallback([this](const std::string& URL, const std::string& Message) {
            Errors.push_back(URL + ": " + Message);
        });
        Library.Load(Files, rdtCommon);
    }
    // The library is cleared before the resource classes are unregistered.
    void TearDown() override {
        Library.Clear();
        UnregisterAllResources();
    }

    TGPtr<TGAudioDevice> Device;
    TMemoryFileSystem* Files = nullptr;
    TGResourceLibrary Library;
    std::vector<std::string> Errors;
};

} // namespace

TEST_F(SoundResourceTest, AttributesAndExtensionsChooseHowASoundLoads) {
    struct TCase {
        const char* URL;
        const char* Class;
        int Volume, Polyphony;
        TGSoundHandleType Type;
    } Cases[] = {
        {"UI\\Click.wav", "TGSound", 40, 3, shtSample},
        {"ui/click.WAV", "TGSound", 40, 3, shtSample},
        {"UI\\Loud.wav", "TGSound", 100, 0, shtSample}, // clamped
        {"UI\\Plain.wav", "TGSound", 100, 10, shtSample},
        {"Game\\Ambience.wav", "TGSound", 100, 10, shtSample},
        {"Music\\Title.wav", "TGSound", 100, 10, shtStream},
        {"Music\\Tune.xm", "TGModMusic", 70, 1, shtMusic},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.URL);
        auto* Sound = Library.Get<TGSound>(Case.URL);
        EXPECT_STREQ(Sound->ClassName(), Case.Class);
        EXPECT_EQ(Sound->GetVolume(), Case.Volume);
        EXPECT_EQ(Sound->GetPolyphony(), Case.Polyphony);
        ASSERT_TRUE(Sound->GetHandle());
        EXPECT_EQ(Sound->GetHandle()->GetSoundType(), Case.Type);
    }
    auto* Tune = Library.Get<TGModMusic>("Music\\Tune.xm");
    // Unlike the sounds above, the module also carries a reverb and an effect id from its
    // ReverbMix and ReverbTime attributes.
    EXPECT_EQ(Tune->GetReverb(), TGReverbValue::Create(30, 100));
    EXPECT_NE(Tune->GetReverbFX(), 0u);
    EXPECT_TRUE(Errors.empty());

    // What is imported is what is exported.
    TGXMLNode Exported("Audio");
    // Export then import into a fresh sound must give back volume 40 and polyphony 3.
    Library.Get<TGSound>("UI\\Click.wav")->ExportAttributes(Exported);
    TGSound Copy;
    Copy.ImportAttributes(Exported);
    EXPECT_EQ(Copy.GetVolume(), 40);
    EXPECT_EQ(Copy.GetPolyphony(), 3);
}

TEST_F(SoundResourceTest, ADamagedSoundBecomesASilentStubWithTheMixersError) {
    // 50000 bytes of 'x' are not a valid sound: the resource still exists but has no handle, and
    // exactly one error carrying the mixer's message is reported.
    auto* Broken = Library.Get<TGSound>("UI\\Broken.ogg");
    EXPECT_FALSE(Broken->GetHandle());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_THAT(Errors[0], testing::HasSubstr("Bass error #"));
    TGAudioState* State = Device->PlaySfx(Broken);
    // Playing the stub must not fail; it returns a state that is already stopped.
    EXPECT_TRUE(State->GetIsStopped());
}

TEST_F(SoundResourceTest, SoundsLoadOnSeveralThreadsAtOnce) {
    // Loader threads decode into the one mixer at the same time: samples, streams and modules.
    struct TKind {
        bool Module;
        double Seconds;
    } Kinds[] = {{false, 0.1}, {false, 0.1}, {false, 1.0}, {false, 1.0}, {true, 0}, {true, 0}};
    std::vector<std::thread> Threads;
    // Sized before the threads start, so each thread writes only its own element and nothing is
    // reallocated meanwhile.
    std::vector<int> Loaded(std::size(Kinds), 0);
    for (std::size_t I = 0; I < std::size(Kinds); ++I)
        Threads.emplace_back([&, I] {
            const TKind& Kind = Kinds[I];
            // Each thread has its own stream and sound; only the mixer is shared.
            TGMemoryStream Stream(Kind.Module ? TinyMod() : SineWav(500, Kind.Seconds));
            TGPtr<TGSound> Sound(Kind.Module ? new TGModMusic() : new TGSound());
            Sound->LoadFromStream(Stream, nullptr);
            Loaded[I] = Sound->GetHandle() ? 1 : 0;
        });
    for (auto& Thread : Threads)
        Thread.join();
    EXPECT_EQ(std::count(Loaded.begin(), Loaded.end(), 1), int(std::size(Kinds)));
}
