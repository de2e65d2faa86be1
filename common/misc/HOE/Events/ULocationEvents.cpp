/*
 * Location event steps (event music, pause, sound effect), the event that runs them in order as a
 * state queue, the list that runs and frees events, and the registry that makes steps by class
 * name. Steps reach sound and music only through GetLocationEventServices. Loading goes from the
 * list to each event to the registry and then the step; an event reports and leaves out any step
 * it cannot make or read, and saving writes the same layers back. Copying an event makes a fresh
 * step of each class through Create and copies its fields, so a template and its running copies
 * share no step.
 */
#include "ULocationEvents.h"

#include "UGError.h"
#include "UGResource.h"
#include "UGSound.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "ULocationEventServices.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Whether URL names a resource of one of the engine's audio classes, judged by its extension.
bool IsAudioURL(std::string_view URL) {
    // Null for a URL whose extension names no resource class; such a URL does not count as audio.
    const TGResourceClass* Class = ResourceClass(URL);
    // Both the sound and the module-music classes count, for music and sound steps alike.
    return Class && (Class->ClassName == TGSound::StaticClassName() ||
                     Class->ClassName == TGModMusic::StaticClassName());
}

} // namespace

// --- TLocationEventState --------------------------------------------------------------------

TLocationEventState::TLocationEventState(TLocationEvent* AEvent) : TState(AEvent) {}

// The queue a step was constructed with is its event, so this downcast holds as long as steps are
// made only with a TLocationEvent or null.
TLocationEvent* TLocationEventState::GetEvent() const {
    return static_cast<TLocationEvent*>(GetStateQueue());
}

TLocationEventStatePropType TLocationEventState::PropType(std::string_view PropName) const {
    (void)PropName;
    // The base step has no properties of its own.
    return sptText;
}

void TLocationEventState::LoadFromXML(const TGXMLNode& Node) {
    // Checked before the cast: a saved value outside ssUninitialized..ssFinished (say 5) raises
    // instead of becoming an invalid status.
    const int Status = Node.GetIntAttrDef("Status", ssUninitialized);
    if (Status < ssUninitialized || Status > ssFinished)
        throw Error(Format("Invalid status %d of a location event step %s", Status, ClassName()));
    // Restores the step where it stopped, so a running step goes on after a reload.
    SetStatus(TStateStatus(Status));
}

TGPtr<TGXMLNode> TLocationEventState::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("EventState"));
    // This is the key LocationEventRegistry().Create looks up on load, so a saved step's class
    // must be registered under the same name.
    Node->SetStrAttr("ClassName", ClassName());
    Node->SetIntAttr("Status", int(GetStatus()));
    return Node;
}

void TLocationEventState::AssignTo(TGObject* Dest) const {
    // The base has no fields of its own; each step class copies its own into its own class.
    AssignTarget<TLocationEventState>(Dest);
}

// --- TLocationMusicEventState ---------------------------------------------------------------

TLocationEventStatePropType TLocationMusicEventState::PropType(std::string_view PropName) const {
    // MusicURL gets a sound picker and FadeTime a number; anything else shows as text.
    if (PropName == "MusicURL") return sptSound;
    if (PropName == "FadeTime") return sptInteger;
    return sptText;
}

void TLocationMusicEventState::LoadFromXML(const TGXMLNode& Node) {
    inherited::LoadFromXML(Node);
    // The status is already set if this raises on a missing attribute; TLocationEvent::LoadFromXML
    // then frees the half-read step.
    FMusicURL = Node.GetStrAttr("MusicURL");
    FFadeTime = Node.GetIntAttr("FadeTime");
}

TGPtr<TGXMLNode> TLocationMusicEventState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = inherited::SaveToXML();
    Node->SetStrAttr("MusicURL", FMusicURL);
    Node->SetIntAttr("FadeTime", FFadeTime);
    return Node;
}

void TLocationMusicEventState::DropURL(const std::string& URL) {
    // A non-audio drop leaves the music URL as it was.
    if (IsAudioURL(URL)) FMusicURL = URL;
}

void TLocationMusicEventState::AssignTo(TGObject* Dest) const {
    inherited::AssignTo(Dest);
    // AssignTarget gives Dest as this class; Dest keeps its own status.
    auto* Target = AssignTarget<TLocationMusicEventState>(Dest);
    Target->FMusicURL = FMusicURL;
    Target->FFadeTime = FFadeTime;
}

void TLocationMusicEventState::Initialize() {
    inherited::Initialize();
    // An empty URL asks for nothing; the step still finishes.
    if (!FMusicURL.empty()) GetLocationEventServices().PlayEventMusic(FMusicURL, FFadeTime);
    // Finishes at once without waiting for the fade, so the queue can move to the next step.
    SetStatus(ssFinished);
}

void TLocationMusicEventState::Update(int Elapsed) {
    (void)Elapsed;
    SetStatus(ssFinished);
}

// --- TLocationPauseEventState ---------------------------------------------------------------

TLocationEventStatePropType TLocationPauseEventState::PropType(std::string_view PropName) const {
    // Interval is the only property that is not text.
    return PropName == "Interval" ? sptInteger : sptText;
}

void TLocationPauseEventState::LoadFromXML(const TGXMLNode& Node) {
    inherited::LoadFromXML(Node);
    // The time left when saved, so a reload resumes only the rest of the wait.
    FInterval = Node.GetIntAttr("Interval");
}

TGPtr<TGXMLNode> TLocationPauseEventState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = inherited::SaveToXML();
    Node->SetIntAttr("Interval", FInterval);
    return Node;
}

void TLocationPauseEventState::AssignTo(TGObject* Dest) const {
    inherited::AssignTo(Dest);
    AssignTarget<TLocationPauseEventState>(Dest)->FInterval = FInterval;
}

void TLocationPauseEventState::Initialize() {
    inherited::Initialize();
    // Checks the time as the step starts: an Interval of 0 or less finishes here, while 250 stays
    // running with 250 left.
    Update(0);
}

void TLocationPauseEventState::Update(int Elapsed) {
    // Wide arithmetic: a saved time near the ends of the range must not overflow.
    const std::int64_t Left = std::int64_t(FInterval) - std::max(Elapsed, 0);
    // Clamped rather than wrapped: Interval INT_MIN+5 with Elapsed 100 would go below INT_MIN and
    // is stored as INT_MIN, which still counts as finished.
    FInterval = int(std::max<std::int64_t>(Left, INT_MIN));
    // Time past zero is not carried over to the next step.
    if (FInterval <= 0) SetStatus(ssFinished);
}

// --- TLocationSoundEventState ---------------------------------------------------------------

TLocationEventStatePropType TLocationSoundEventState::PropType(std::string_view PropName) const {
    // Only SfxURL gets a sound picker.
    return PropName == "SfxURL" ? sptSound : sptText;
}

void TLocationSoundEventState::LoadFromXML(const TGXMLNode& Node) {
    inherited::LoadFromXML(Node);
    FSfxURL = Node.GetStrAttr("SfxURL");
}

TGPtr<TGXMLNode> TLocationSoundEventState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = inherited::SaveToXML();
    Node->SetStrAttr("SfxURL", FSfxURL);
    return Node;
}

void TLocationSoundEventState::DropURL(const std::string& URL) {
    // As for music: only an audio resource replaces the sound.
    if (IsAudioURL(URL)) FSfxURL = URL;
}

void TLocationSoundEventState::AssignTo(TGObject* Dest) const {
    inherited::AssignTo(Dest);
    AssignTarget<TLocationSoundEventState>(Dest)->FSfxURL = FSfxURL;
}

void TLocationSoundEventState::Initialize() {
    inherited::Initialize();
    // An empty URL asks for nothing; the step still finishes.
    if (!FSfxURL.empty()) GetLocationEventServices().PlaySound(FSfxURL);
    SetStatus(ssFinished);
}

void TLocationSoundEventState::Update(int Elapsed) {
    (void)Elapsed;
    SetStatus(ssFinished);
}

// --- TLocationEvent -------------------------------------------------------------------------

TLocationEvent::TLocationEvent(TGObject* AOwner) : TStateQueue(AOwner) {}

TLocationEventState* TLocationEvent::GetState(int Index) const {
    TState* State = GetItem(Index);
    // The queue accepts any TState; one that is not a location step raises EInvalidCast naming
    // both classes.
    auto* Step = dynamic_cast<TLocationEventState*>(State);
    if (!Step)
        throw EInvalidCast(Format("Invalid class typecast: %s to %s", State->ClassName(),
                                  TLocationEventState::StaticClassName()));
    return Step;
}

void TLocationEvent::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TLocationEvent>(Dest);
    // Copying into itself would clear the very steps it is about to copy.
    if (Target == this) return;
    // Dest's earlier steps are dropped, not merged with the copies.
    Target->Clear();
    Target->FName = FName;
    for (int I = 0; I < GetCount(); ++I) {
        const TLocationEventState* Step = GetState(I);
        // Create appends a new step of the same class to Target, then its fields are copied in;
        // its status is not copied.
        Step->AssignTo(Step->Create(Target));
    }
}

void TLocationEvent::Remove(TLocationEventState* State) {
    (void)State;
    throw Error("TLocationEvent.Remove is allowed in GameEditor only!");
}

void TLocationEvent::Shift(int Index, int Delta) {
    (void)Index;
    (void)Delta;
    throw Error("TLocationEvent.Shift is allowed in GameEditor only!");
}

void TLocationEvent::LoadFromXML(const TGXMLNode& Node) {
    // Read first, so a missing name raises before any step is appended.
    FName = Node.GetStrAttr("Name");
    for (const TGXMLNode* StepNode : Node.GetChilds("EventState")) {
        const std::string StepClass = StepNode->GetStrAttrDef("ClassName", "");
        // An unknown step leaves the event, not the whole location: the rest of a saved game
        // still loads.
        TLocationEventState* Step = LocationEventRegistry().Create(StepClass, this);
        // The registry answers null for a class name that is not registered.
        if (!Step) {
            ReportDataError(Format("Wrong LocationEventState class name: %s", StepClass.c_str()));
            continue;
        }
        try {
            // Create has already appended the step to this event, so a step that fails to read is
            // freed here and the later children still load.
            Step->LoadFromXML(*StepNode);
        } catch (const Exception& E) {
            TGObject::Free(Step);
            ReportDataError(Format("Step %s of location event \"%s\" left out: %s", StepClass.c_str(),
                                   FName.c_str(), ReportText(E).c_str()));
        }
    }
}

TGPtr<TGXMLNode> TLocationEvent::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("LocationEvent"));
    Node->SetStrAttr("Name", FName);
    for (int I = 0; I < GetCount(); ++I)
        Node->AddNode(GetState(I)->SaveToXML());
    return Node;
}

// --- TLocationEvents ------------------------------------------------------------------------

namespace {

void CheckEvent(const TGCollection* Collection, TGObject* Item) {
    // A null Item fails the cast too and is reported as "nil".
    if (!dynamic_cast<TLocationEvent*>(Item))
        throw EInvalidCast(Format("Invalid class typecast: %s in %s", Item ? Item->ClassName() : "nil",
                                  Collection->ClassName()));
}

} // namespace

int TLocationEvents::Add(TGObject* Item) {
    // Add and Insert both check, so every item is an event and GetEvent can use a static_cast.
    CheckEvent(this, Item);
    return TGCollection::Add(Item);
}

void TLocationEvents::Insert(int Index, TGObject* Item) {
    CheckEvent(this, Item);
    TGCollection::Insert(Index, Item);
}

TLocationEvent* TLocationEvents::FindEvent(std::string_view Name) const {
    for (int I = 0; I < GetCount(); ++I)
        if (SameText(GetEvent(I)->GetName(), Name)) return GetEvent(I);
    return nullptr;
}

TLocationEvent* TLocationEvents::AddEvent(std::string_view Name) {
    TGPtr<TLocationEvent> Event(new TLocationEvent());
    Event->SetName(Name);
    // Released only after Add: if Add raises, TGPtr still frees the event.
    Event->SetOwner(this);
    Add(Event.get());
    return Event.release();
}

TLocationEvent* TLocationEvents::AddCopy(const TLocationEvent& Template) {
    TGPtr<TLocationEvent> Event(new TLocationEvent());
    // Filled from the template before it joins the list.
    Template.AssignTo(Event.get());
    Event->SetOwner(this);
    Add(Event.get());
    return Event.release();
}

void TLocationEvents::Update(int Elapsed) {
    // A step's handler may start or drop events of this list: the events are taken as they are
    // now, and each is looked for again before it is touched.
    std::vector<TGObject*> Events(begin(), end());
    for (TGObject* Item : Events) {
        if (IndexOf(Item) < 0) continue;
        auto* Event = static_cast<TLocationEvent*>(Item);
        Event->Update(Elapsed);
        // Only an event still in the list and with no steps left is removed, since a handler may
        // have removed it already.
        if (IndexOf(Item) >= 0 && Event->Empty()) Remove(Event);
    }
}

void TLocationEvents::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TLocationEvents>(Dest);
    // Copying into itself would clear the events it is about to copy.
    if (Target == this) return;
    Target->Clear();
    for (int I = 0; I < GetCount(); ++I)
        Target->AddCopy(*GetEvent(I));
}

void TLocationEvents::LoadFromXML(const TGXMLNode* Node) {
    if (!Node) return;
    for (const TGXMLNode* EventNode : Node->GetChilds("LocationEvent")) {
        TGPtr<TLocationEvent> Event(new TLocationEvent());
        // Read before it joins the list: a missing name raises, TGPtr frees this event, and the
        // events added before it stay.
        Event->LoadFromXML(*EventNode);
        Event->SetOwner(this);
        Add(Event.get());
        Event.release();
    }
}

TGPtr<TGXMLNode> TLocationEvents::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("Events"));
    for (int I = 0; I < GetCount(); ++I)
        Node->AddNode(GetEvent(I)->SaveToXML());
    return Node;
}

// --- TLocationEventRegistry -----------------------------------------------------------------

void TLocationEventRegistry::Register(std::string_view ClassName, TFactory Factory) {
    // Names are unique, so a class name keeps its first factory.
    if (Find(ClassName))
        throw Error(Format("Location event step class %.*s is registered already", int(ClassName.size()),
                           ClassName.data()));
    FEntries.emplace_back(std::string(ClassName), std::move(Factory));
}

const TLocationEventRegistry::TFactory* TLocationEventRegistry::Find(std::string_view ClassName) const {
    for (const auto& Entry : FEntries)
        if (Entry.first == ClassName) return &Entry.second;
    return nullptr;
}

TLocationEventState* TLocationEventRegistry::Create(std::string_view ClassName,
                                                    TLocationEvent* AEvent) const {
    const TFactory* Factory = Find(ClassName);
    // The factory from the Register template makes a step of that class with AEvent.
    return Factory ? (*Factory)(AEvent) : nullptr;
}

std::vector<std::string> TLocationEventRegistry::Names() const {
    std::vector<std::string> Result;
    for (const auto& Entry : FEntries)
        Result.push_back(Entry.first);
    return Result;
}

TLocationEventRegistry& LocationEventRegistry() {
    // A function-local static, made on first call, so the registrations below work whatever order
    // the program's static objects are made in.
    static TLocationEventRegistry Registry;
    return Registry;
}

namespace {

// Runs while this file's statics are made, registering the three built-in steps; the flag itself
// is not read.
[[maybe_unused]] const bool StepsRegistered = [] {
    TLocationEventRegistry& Registry = LocationEventRegistry();
    Registry.Register<TLocationMusicEventState>();
    Registry.Register<TLocationPauseEventState>();
    Registry.Register<TLocationSoundEventState>();
    return true;
}();

} // namespace

// --- Class descriptions ---------------------------------------------------------------------

TG_DEFINE_CLASS_DESC(TLocationEventState, B.Property("StateName", &TLocationEventState::StateName)
                                              .Method("PropType", &TLocationEventState::PropType))

TG_DEFINE_CLASS_DESC(TLocationMusicEventState,
                     B.Property("MusicURL", &TLocationMusicEventState::GetMusicURL,
                                &TLocationMusicEventState::SetMusicURL)
                         .Property("FadeTime", &TLocationMusicEventState::GetFadeTime,
                                   &TLocationMusicEventState::SetFadeTime))

TG_DEFINE_CLASS_DESC(TLocationPauseEventState, B.Property("Interval", &TLocationPauseEventState::GetInterval,
                                                          &TLocationPauseEventState::SetInterval))

TG_DEFINE_CLASS_DESC(TLocationSoundEventState, B.Property("SfxURL", &TLocationSoundEventState::GetSfxURL,
                                                          &TLocationSoundEventState::SetSfxURL))

TG_DEFINE_CLASS_DESC(TLocationEvent, B.Property("Name", &TLocationEvent::GetName, &TLocationEvent::SetName)
                                         .Property("Count", &TLocationEvent::GetCount)
                                         .Method("Items", &TLocationEvent::GetState))

TG_DEFINE_CLASS_DESC(TLocationEvents, B.Property("Count", &TLocationEvents::GetCount)
                                          .Method("Items", &TLocationEvents::GetEvent)
                                          .Method("FindEvent", &TLocationEvents::FindEvent))
