// Plays arbitrary bytes as a complex animation: the document's "Loops" and "ClickToContinue"
// markup and its script lines (side animations, continues, loop limits, animations played on
// top, the document starting itself again) may be anything. A failing script line may raise;
// nothing may crash, hang or grow without bound, and freeing the main animation before its
// controller must leave nothing dangling. Drawing goes to the recording backend.
#include "UComplexAnimation.h"
#include "UGAnimation.h"
#include "UGClock.h"
#include "UGGraphicsDevice.h"
#include "UGRecordingRenderBackend.h"
#include "UGResourceLibrary.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// A side animation with a loop section 200-400 that scripts may name.
constexpr std::string_view CSideDocument =
    "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"10\" Height=\"10\">"
    "<Channel ClassId=\"LiveText\" Caption=\"Loops\" Visible=\"False\"><Alpha>"
    "<Term T=\"0\" Value=\"0\"/><Term T=\"200\" Value=\"1\"/><Term T=\"400\" Value=\"1\"/>"
    "<Term T=\"500\" Value=\"0\"/><Term T=\"900\" Value=\"0\"/></Alpha></Channel></Animation>";

TGAnimation* NewAnimation(TGObject* Owner, std::string_view URL, std::string_view Document) {
    TGXMLNode XML;
    XML.LoadFromString(Document);
    TGPtr<TGAnimation> Animation(new TGAnimation());
    Animation->LoadFromXML(nullptr, XML);
    Animation->SetURL(URL);
    Animation->SetOwner(Owner);
    return Animation.release();
}

struct TWorld {
    TGFakeClock Clock;
    TGPtr<TGGraphicsDevice> Device{new TGGraphicsDevice()};
    TWorld() {
        SetClock(&Clock);
        Device->InitializeWithBackend(800, 600, std::make_unique<TGRecordingRenderBackend>());
    }
};

// Levels and side animations stay within the controller's bounds, all the way down.
void CheckBounds(const TComplexAnimation* Controller, int Depth) {
    if (Controller->GetLevelCount() > TComplexAnimation::CMaxLevels) std::abort();
    if (Depth > TComplexAnimation::CMaxSideDepth) std::abort();
    for (int I = 0; I < Controller->GetLevelCount(); ++I) {
        const TGAnimationInternalLoop& Loop = Controller->GetLevelAnimation(I)->GetInternalLoop();
        if (Loop.TimeTo < Loop.TimeFrom) std::abort();
    }
    for (int I = 0; I < Controller->GetAdditionalCount(); ++I)
        CheckBounds(Controller->GetAdditionalComplex(I), Depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TWorld World;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TGPtr<TGResourceLibrary> Library(new TGResourceLibrary());
    TGAnimation* Template;
    try {
        Template = NewAnimation(Library.get(), "Fuzz.ani", Bytes);
        Library->Add(Template);
        Library->Add(NewAnimation(Library.get(), "Side.ani", CSideDocument));
    } catch (const Exception&) {
        return 0;
    }
    // Twice: once freeing the controller first, once freeing the main animation under it.
    for (const bool MainFirst : {false, true}) {
        TGPtr<TGAnimation> Main(static_cast<TGAnimation*>(Template->Clone(nullptr)));
        TGPtr<TComplexAnimation> Controller(new TComplexAnimation(nullptr, Main.get(), Library.get()));
        int Frame = 0;
        for (const float Interval : {0.0f, 0.0166f, 0.1f, 0.25f,   0.0166f, 1.0f, 0.1f, 0.1f, 3.0f, 0.05f,
                                     0.1f, 0.1f,    0.5f, 0.0166f, 10.0f,   0.1f, 0.1f, 0.1f, 0.1f, 0.1f}) {
            ++Frame;
            try {
                Main->Update(Interval);
            } catch (const Exception&) {
                // A speed expression that cannot be evaluated stops the update only.
            }
            try {
                Controller->Update(Interval);
            } catch (const Exception&) {
                // A failing script line; the next frames go on.
            }
            if (Frame % 3 == 0) Controller->Click();
            if (Frame % 7 == 0) Controller->SkipLoop();
            if (Frame == 12) Controller->Reset();
            if (Frame == 16) Controller->SetPausedControl(true);
            if (Frame == 18) Controller->SetPausedControl(false);
            try {
                Controller->Draw();
            } catch (const Exception&) {
                // Channels that cannot draw what the document names.
            }
            CheckBounds(Controller.get(), 0);
        }
        if (MainFirst) {
            Main.reset();
            if (Controller->GetLevelCount() != 0 || Controller->GetAdditionalCount() != 0) std::abort();
            Controller->Update(0.1f);
            Controller->Draw();
            Controller->Click();
        }
    }
    return 0;
}
