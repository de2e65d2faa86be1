// Reads arbitrary bytes as an ".ani" document: a damaged animation may be refused with a message,
// but loading what parses must never crash or hang; the clock must stay within its ranges
// whatever the loops and speed say, and what the animation writes must read back the same.
#include "UGAnimation.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TGXMLNode XML;
    TGAnimation Animation;
    try {
        XML.LoadFromString(Bytes);
        Animation.LoadFromXML(nullptr, XML);
    } catch (const Exception&) {
        return 0;
    }
    const std::int32_t Total = Animation.GetTotalTime();
    const TGAnimationInternalLoop Loop = Animation.GetInternalLoop();
    if (Loop.TimeTo < Loop.TimeFrom) std::abort();
    // Small steps, a long one and the extremes of the clock.
    for (const float Interval : {0.0166f, 0.25f, 3.0f, 1e6f, -1e6f, 0.0166f}) {
        try {
            Animation.Update(Interval);
        } catch (const Exception&) {
            // An expression that cannot be evaluated for an animation stops the update only.
        }
        const std::int32_t T = Animation.GetElapsedTime();
        if (Animation.GetLooped() && Total > 0 && (T < 0 || T >= Total) && !Loop.Active) std::abort();
        if (Loop.Active && Animation.GetInternalLoopCounter() < 0) std::abort();
    }
    for (const std::int32_t T : {INT32_MIN, -1, 0, Total / 2, Total, INT32_MAX})
        Animation.SetElapsedTime(T);

    // Characters XML cannot carry leave on the first save (which may also change the layout of
    // the text); from then on a document reads back exactly as it was written.
    TGAnimation Again;
    const std::string Saved = Animation.SaveToXML()->SaveToString();
    TGXMLNode Reread;
    Reread.LoadFromString(Saved); // raises, and so crashes here, if unreadable
    Again.LoadFromXML(nullptr, Reread);
    if (Again.GetCount() != Animation.GetCount()) std::abort();
    const std::string SavedAgain = Again.SaveToXML()->SaveToString();
    TGXMLNode Third;
    Third.LoadFromString(SavedAgain);
    TGAnimation Last;
    Last.LoadFromXML(nullptr, Third);
    if (Last.SaveToXML()->SaveToString() != SavedAgain) std::abort();
    TGPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Animation.Clone(nullptr)));
    if (Copy->GetCount() != Animation.GetCount()) std::abort();
    return 0;
}
