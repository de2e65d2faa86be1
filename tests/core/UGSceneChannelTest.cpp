// Scene channels until scenes exist: their sequences, the .ani round trip, the extent and the hit
// rectangle, nothing drawn; and channel classes that are not registered yet.
#include "UGSceneChannel.h"
#include "GraphicsTestSupport.h"
#include "UGAnimation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses the text, then loads a new animation from the XML with a null first argument; the TGPtr
// returned owns the animation.
TGPtr<TGAnimation> LoadAnimation(std::string_view Text) {
    TGXMLNode XML;
    XML.LoadFromString(Text);
    TGPtr<TGAnimation> Animation(new TGAnimation());
    Animation->LoadFromXML(nullptr, XML);
    return Animation;
}

// Width has keys 100 at 0 and 300 at 1000, so at 500 it is 200; the camera name changes at 600.
// The last key, at 1000, gives the animation's total time.
const char* const SceneDocument =
    R"(<Animation OriginX="0" OriginY="0" Width="800" Height="600">
      <Channel ClassId="SceneChannel" Caption="Hall" Visible="True">
        <X><Term T="0" Value="100"/></X>
        <Y><Term T="0" Value="50"/></Y>
        <CameraName><Term T="0" Value="Camera01"/><Term T="600" Value="Camera02"/></CameraName>
        <Width><Term T="0" Value="100"/><Term T="1000" Value="300"/></Width>
        <Height><Term T="0" Value="80"/></Height>
        <PreciseHit><Term T="0" Value="True"/></PreciseHit>
      </Channel>
    </Animation>)";

TEST(SceneChannel, HasTheSequencesOfAMovieAndThenItsOwn) {
    TGSceneChannel Channel;
    // The five sequences this channel adds, in the order they follow the movie's own.
    const char* const Own[] = {"SceneURL", "CameraName", "Width", "Height", "PreciseHit"};
    const TGMovie Movie;
    ASSERT_EQ(Channel.GetSeqCount(), Movie.GetSeqCount() + 5);
    for (int I = 0; I < Movie.GetSeqCount(); ++I)
        EXPECT_EQ(Channel.GetSeq(I)->GetName(), Movie.GetSeq(I)->GetName());
    for (int I = 0; I < 5; ++I)
        EXPECT_EQ(Channel.GetSeq(Movie.GetSeqCount() + I)->GetName(), Own[I]);
    // Defaults when nothing is loaded: no scene resource, an empty camera name, 256 by 192, no
    // precise hit.
    EXPECT_EQ(Channel.GetSceneURLSeq()->GetResValue(0), nullptr);
    EXPECT_EQ(Channel.GetCameraNameSeq()->GetStringValue(0), "");
    EXPECT_FLOAT_EQ(Channel.GetWidthSeq()->GetRealValue(0), 256);
    EXPECT_FLOAT_EQ(Channel.GetHeightSeq()->GetRealValue(0), 192);
    EXPECT_FALSE(Channel.GetPreciseHitSeq()->GetBoolValue(0));
    EXPECT_EQ(Channel.GetClassId(), "SceneChannel");
    // The extent's third component is always 0 here; only Width and Height feed it.
    EXPECT_EQ(Channel.GetExtent(0), (TGVector{256, 192, 0}));
}

TEST(SceneChannel, LoadsFromAnAnimationAndSavesTheSame) {
    TGPtr<TGAnimation> Animation = LoadAnimation(SceneDocument);
    ASSERT_EQ(Animation->GetCount(), 1);
    auto* Scene = dynamic_cast<TGSceneChannel*>(Animation->GetChannel(0));
    ASSERT_NE(Scene, nullptr);
    EXPECT_EQ(Scene->GetCaption(), "Hall");
    // At 700 the key at 600 applies, not the one at 0.
    EXPECT_EQ(Scene->GetCameraNameSeq()->GetStringValue(700), "Camera02");
    EXPECT_TRUE(Scene->GetPreciseHitSeq()->GetBoolValue(0));
    EXPECT_EQ(Animation->GetTotalTime(), 1000);
    // The extent follows Width and Height at the time asked for.
    EXPECT_EQ(Scene->GetExtent(0), (TGVector{100, 80, 0}));
    // Width halfway between its keys: 100 + (300 - 100) / 2 = 200.
    EXPECT_EQ(Scene->GetExtent(500), (TGVector{200, 80, 0}));

    const std::string Saved = Animation->SaveToXML()->SaveToString();
    EXPECT_NE(Saved.find("ClassId=\"SceneChannel\""), std::string::npos);
    // Saving, loading the saved text and saving again must give the same text, so no attribute is
    // lost or added on the way.
    EXPECT_EQ(LoadAnimation(Saved)->SaveToXML()->SaveToString(), Saved);
    // Clone returns the base type, hence the cast; the copy must save identically.
    TGPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Animation->Clone(nullptr)));
    EXPECT_EQ(Copy->SaveToXML()->SaveToString(), Saved);
}

class SceneChannelDrawingTest : public TGraphicsDeviceTest {};

TEST_F(SceneChannelDrawingTest, DrawsNothingAndIsHitOnItsRectangle) {
    TGPtr<TGAnimation> Animation = LoadAnimation(SceneDocument);
    // At time 500 the rectangle runs from x 100 to 300 and y 50 to 130.
    Animation->SetElapsedTime(500); // 200 x 80 at (100, 50)
    auto* Scene = Animation->GetChannel(0);
    Backend->ClearLog();
    Animation->Draw();
    // ClearLog above means only calls made by this Draw are counted.
    EXPECT_EQ(Backend->CountCalls("DrawPrimitive"), 0);
    EXPECT_EQ(Backend->CountCalls("DrawIndexedPrimitive"), 0);

    const struct {
        float X, Y;
        bool Hit;
    } Cases[] = {{101, 51, true}, {299, 129, true}, {99, 60, false}, {200, 131, false}, {301, 60, false}};
    for (const auto& C : Cases) {
        // The channel and the animation containing it must agree for every point.
        EXPECT_EQ(Scene->Hit({C.X, C.Y, 0}), C.Hit) << C.X << "," << C.Y;
        EXPECT_EQ(Animation->Hit({C.X, C.Y, 0}), C.Hit) << C.X << "," << C.Y;
    }
    Scene->SetLocked(true);
    EXPECT_FALSE(Scene->Hit({150, 60, 0})) << "a locked channel is not hit";
}

TEST(SceneChannel, ParticleEmittersAreRefusedUntilParticlesExist) {
    // Class ids are matched with case: "sceneChannel" is refused although "SceneChannel" loads.
    // Movie elements fail with the same message as Channel elements.
    const char* Cases[][2] = {
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Channel ClassId="ParticleEmitter" Visible="True"/></Animation>)",
         "Unknown movie class: ParticleEmitter"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Movie ClassId="SimpleParticleEmitter" Visible="True"/></Animation>)",
         "Unknown movie class: SimpleParticleEmitter"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Channel ClassId="sceneChannel" Visible="True"/></Animation>)",
         "Unknown movie class: sceneChannel"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ErrorOf([&] { LoadAnimation(C[0]); }), C[1]) << C[0];
}

} // namespace
