// Loads arbitrary input as a location's event templates or saved running events (an "Events"
// element), the way a location document and a saved game are read. Loading may refuse an event
// with the engine's errors and leave steps out with data errors, but must not crash. What loads
// saves and reads back the same; copies save the same as their source, apart from the statuses;
// running the events for a few frames asks for at most one sound or piece of music per step and
// leaves no empty event in the list.
//
// The first two bytes are the frame length of the run in ms, a signed 16-bit number, low byte
// first; the rest is the document.
#include "FuzzSupport.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "ULocationEventServices.h"
#include "ULocationEvents.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class TCountingServices : public TLocationEventServices {
public:
    void PlayEventMusic(const std::string&, int) override { ++Requests; }
    void PlaySound(const std::string&) override { ++Requests; }
    int Requests = 0;
};

int StepCount(const TLocationEvents& Events) {
    int Count = 0;
    for (int I = 0; I < Events.GetCount(); ++I)
        Count += Events.GetEvent(I)->GetCount();
    return Count;
}

void Run(const TGXMLNode& Node, int Frame) {
    TLocationEvents Events;
    try {
        Events.LoadFromXML(&Node);
    } catch (const Exception&) {
        // An event without a name ends the load; the events before it stay and are used below.
    }
    for (int I = 0; I < Events.GetCount(); ++I)
        for (int S = 0; S < Events.GetEvent(I)->GetCount(); ++S) {
            const TStateStatus Status = Events.GetEvent(I)->GetState(S)->GetStatus();
            Check(Status == ssUninitialized || Status == ssCurrent || Status == ssFinished);
        }

    if (TGPtr<TGXMLNode> Reloaded = Reparse(*Events.SaveToXML())) {
        TLocationEvents Again;
        Again.LoadFromXML(Reloaded.get());
        Check(Again.GetCount() == Events.GetCount());
        // Texts that a document cannot carry unchanged may differ once; from then on the form is
        // stable.
        const std::string Second = Again.SaveToXML()->SaveToString();
        TGPtr<TGXMLNode> Third = Reparse(*Again.SaveToXML());
        Check(Third != nullptr);
        TLocationEvents Last;
        Last.LoadFromXML(Third.get());
        Check(Last.SaveToXML()->SaveToString() == Second);
    }

    // Firing every template into a running list, as a location does.
    TLocationEvents Running;
    for (int I = 0; I < Events.GetCount(); ++I) {
        TLocationEvent* Copy = Running.AddCopy(*Events.GetEvent(I));
        Check(Copy->GetCount() == Events.GetEvent(I)->GetCount());
        Check(Copy->GetName() == Events.GetEvent(I)->GetName());
        for (int S = 0; S < Copy->GetCount(); ++S)
            Check(Copy->GetState(S)->GetStatus() == ssUninitialized);
    }
    TLocationEvents Copies;
    Events.AssignTo(&Copies);
    Check(Copies.GetCount() == Events.GetCount());

    TCountingServices Services;
    TLocationEventServices* Previous = SetLocationEventServices(&Services);
    const int Steps = StepCount(Events) + StepCount(Running);
    for (int Pass = 0; Pass < 8; ++Pass) {
        Events.Update(Frame);
        Running.Update(Frame);
        for (int I = 0; I < Running.GetCount(); ++I)
            Check(!Running.GetEvent(I)->Empty());
    }
    SetLocationEventServices(Previous);
    Check(Services.Requests <= Steps);
    // Running events half way through save and read back like any others.
    if (TGPtr<TGXMLNode> Reloaded = Reparse(*Running.SaveToXML())) {
        TLocationEvents Again;
        Again.LoadFromXML(Reloaded.get());
        Check(Again.GetCount() == Running.GetCount());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 2) return 0;
    const int Frame = int(std::int16_t(std::uint16_t(Data[0]) | std::uint16_t(Data[1]) << 8));
    const std::string_view Input(reinterpret_cast<const char*>(Data + 2), Size - 2);
    TGXMLNode Node;
    try {
        Node.LoadFromString(Input);
    } catch (const Exception&) {
        return 0;
    }
    TGDataErrorHook PreviousHook = SetDataErrorHook([](std::string_view) {});
    try {
        Run(Node, Frame);
    } catch (...) {
        SetDataErrorHook(PreviousHook);
        throw;
    }
    SetDataErrorHook(PreviousHook);
    return 0;
}
