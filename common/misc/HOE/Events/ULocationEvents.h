#pragma once
// Location events: small named sequences of sound steps that a location starts by name (play a
// piece of event music, wait, play a sound effect). A location keeps the events authored in its
// document as templates and a list of running events; starting an event appends a copy of its
// template to the running list, where it plays one step after another (a state queue) until it
// is empty and then goes. Running events are saved with the location and go on after a reload,
// each step where it stopped (a pause with the time it had left).
//
// Saved form: an element "Events" with one child "LocationEvent" per event ("Name"), each with
// one child "EventState" per step, in order: "ClassName" (the step's class, looked up in the
// step registry), "Status" (0, 1 or 2 as in TStateStatus) and the step's own attributes.

#include "UGClassDesc.h"
#include "UGObject.h"
#include "UState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TGXMLNode;
class TLocationEvent;

// How an editor shows a step's property.
enum TLocationEventStatePropType : std::uint8_t {
    sptInteger = 0,
    sptText = 1,
    sptSound = 2, // a sound resource URL
    sptBoolean = 3,
};

// One step of a location event. Creating a step with an event appends it to the event.
class TLocationEventState : public TState {
    TG_CLASS(TLocationEventState, TState)
    TG_CLASS_DESC()
    // AEvent may be null for a step that stands alone (freed by whoever made it).
    explicit TLocationEventState(TLocationEvent* AEvent);

    // The event the step belongs to, or null.
    TLocationEvent* GetEvent() const;

    // How an editor shows the property PropName; sptText for any property the step does not know.
    virtual TLocationEventStatePropType PropType(std::string_view PropName) const;
    // The step's display name ("Music", "Pause", "Sound").
    virtual std::string StateName() const = 0;
    // The virtual constructor: a new step of this step's class, appended to AEvent.
    virtual TLocationEventState* Create(TLocationEvent* AEvent) const = 0;
    // Reads "Status" (0 when absent), then the step's own attributes. Raises the generic error on
    // a status outside 0..2 or a missing required attribute; the step may then be half read.
    virtual void LoadFromXML(const TGXMLNode& Node);
    // An element "EventState" with "ClassName", "Status" and the step's own attributes.
    virtual TGPtr<TGXMLNode> SaveToXML() const;
    // Whether an editor may drop a resource on the step.
    virtual bool ReactOnDrop() const { return false; }
    // Takes a resource dropped in an editor; steps that do not react ignore it.
    virtual void DropURL(const std::string& URL) { (void)URL; }

    // Copies the step's own fields into Dest, a step of the same class (EInvalidCast otherwise);
    // the status is not copied.
    void AssignTo(TGObject* Dest) const override;
};

// Declares, inside a step class body, the class name and the virtual constructor.
#define TG_LOCATION_EVENT_STATE(Class, Base)                                                                 \
    TG_CLASS(Class, Base)                                                                                    \
    Class* Create(TLocationEvent* AEvent) const override {                                                   \
        return new Class(AEvent);                                                                            \
    }

// Asks the game screen's music manager to play a piece of event music, and is done at once.
class TLocationMusicEventState : public TLocationEventState {
    TG_LOCATION_EVENT_STATE(TLocationMusicEventState, TLocationEventState)
    TG_CLASS_DESC()
    explicit TLocationMusicEventState(TLocationEvent* AEvent) : TLocationEventState(AEvent) {}

    const std::string& GetMusicURL() const { return FMusicURL; }
    void SetMusicURL(std::string_view Value) { FMusicURL = Value; }
    // The cross-fade from the current piece, in milliseconds.
    int GetFadeTime() const { return FFadeTime; }
    void SetFadeTime(int Value) { FFadeTime = Value; }

    TLocationEventStatePropType PropType(std::string_view PropName) const override;
    std::string StateName() const override { return "Music"; }
    // Requires "MusicURL" and "FadeTime".
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    bool ReactOnDrop() const override { return true; }
    // An audio resource becomes the music; anything else is ignored.
    void DropURL(const std::string& URL) override;
    void AssignTo(TGObject* Dest) const override;

    void Initialize() override;
    // A step restored as running has played its music before it was saved: it only finishes.
    void Update(int Elapsed) override;

private:
    std::string FMusicURL;
    int FFadeTime = 100;
};

// Waits: Interval is the time left, in milliseconds; the step ends once it is 0 or less. It
// looks at its time as it starts, so a pause of 0 lets the next step run in the same pass.
class TLocationPauseEventState : public TLocationEventState {
    TG_LOCATION_EVENT_STATE(TLocationPauseEventState, TLocationEventState)
    TG_CLASS_DESC()
    explicit TLocationPauseEventState(TLocationEvent* AEvent) : TLocationEventState(AEvent) {}

    int GetInterval() const { return FInterval; }
    void SetInterval(int Value) { FInterval = Value; }

    TLocationEventStatePropType PropType(std::string_view PropName) const override;
    std::string StateName() const override { return "Pause"; }
    // Requires "Interval" (the time left).
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    void AssignTo(TGObject* Dest) const override;

    void Initialize() override;
    // Counts Elapsed off the time left (a negative Elapsed counts as 0).
    void Update(int Elapsed) override;

private:
    int FInterval = 0;
};

// Plays a sound effect once, and is done at once.
class TLocationSoundEventState : public TLocationEventState {
    TG_LOCATION_EVENT_STATE(TLocationSoundEventState, TLocationEventState)
    TG_CLASS_DESC()
    explicit TLocationSoundEventState(TLocationEvent* AEvent) : TLocationEventState(AEvent) {}

    const std::string& GetSfxURL() const { return FSfxURL; }
    void SetSfxURL(std::string_view Value) { FSfxURL = Value; }

    TLocationEventStatePropType PropType(std::string_view PropName) const override;
    std::string StateName() const override { return "Sound"; }
    // Requires "SfxURL".
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    bool ReactOnDrop() const override { return true; }
    // An audio resource becomes the sound; anything else is ignored.
    void DropURL(const std::string& URL) override;
    void AssignTo(TGObject* Dest) const override;

    // Plays the sound (nothing for an empty URL) and finishes.
    void Initialize() override;
    // A step restored as running has played its sound before it was saved: it only finishes.
    void Update(int Elapsed) override;

private:
    std::string FSfxURL;
};

// One event: a name and its steps, run in order by the state queue.
class TLocationEvent : public TStateQueue {
    TG_CLASS(TLocationEvent, TStateQueue)
    TG_CLASS_DESC()
    explicit TLocationEvent(TGObject* AOwner = nullptr);

    const std::string& GetName() const { return FName; }
    void SetName(std::string_view Value) { FName = Value; }
    // The step at Index (0 = the next to run); raises the generic error when out of range.
    TLocationEventState* GetState(int Index) const;

    // Empties Dest (a TLocationEvent, else EInvalidCast), copies the name, and appends to it a
    // new step of each step's class with the step's fields (not its status), in order.
    void AssignTo(TGObject* Dest) const override;

    // Editor operations: taking a step out of an event and moving it. This program has no event
    // editor, so both always raise the generic error.
    void Remove(TLocationEventState* State);
    void Shift(int Index, int Delta);

    // Reads "Name" (required: the generic error when missing, before anything changes) and appends
    // a step for each "EventState" child, in order. A step whose class is not registered, or that
    // fails to load, is reported as a data error and left out; the others load.
    void LoadFromXML(const TGXMLNode& Node);
    // An element "LocationEvent" with "Name" and one "EventState" child per step.
    TGPtr<TGXMLNode> SaveToXML() const;

private:
    std::string FName;
};

// A list of events, which it owns: a location's templates or its running events.
class TLocationEvents : public TGCollection {
    TG_CLASS(TLocationEvents, TGCollection)
    TG_CLASS_DESC()
    explicit TLocationEvents(TGObject* AOwner = nullptr) : TGCollection(AOwner) {}

    TLocationEvent* GetEvent(int Index) const { return static_cast<TLocationEvent*>(GetItem(Index)); }
    // Items must be events (EInvalidCast otherwise).
    int Add(TGObject* Item) override;
    void Insert(int Index, TGObject* Item) override;

    // The first event whose name equals Name, ignoring letter case; null if none.
    TLocationEvent* FindEvent(std::string_view Name) const;
    // Appends a new, empty event named Name, owned by the list.
    TLocationEvent* AddEvent(std::string_view Name);
    // Appends a copy of Template (its name and steps, see TLocationEvent::AssignTo): starting an
    // event from its template. The copy runs on its own.
    TLocationEvent* AddCopy(const TLocationEvent& Template);

    // Runs each event present when the call starts for one frame of Elapsed milliseconds, in
    // order; an event that is then empty is removed and freed. Events added meanwhile start on
    // the next call.
    void Update(int Elapsed);

    // Empties Dest (a TLocationEvents, else EInvalidCast) and appends a copy of every event.
    void AssignTo(TGObject* Dest) const override;

    // Appends one event per "LocationEvent" child of Node; a null Node (an absent element) does
    // nothing. An event without "Name" raises the generic error; the events before it stay.
    void LoadFromXML(const TGXMLNode* Node);
    // An element "Events" with one "LocationEvent" child per event.
    TGPtr<TGXMLNode> SaveToXML() const;
};

// The step classes by class name (compared exactly). Append-only.
class TLocationEventRegistry {
public:
    using TFactory = std::function<TLocationEventState*(TLocationEvent* AEvent)>;

    // Registers a class; a name registered already raises the generic error.
    void Register(std::string_view ClassName, TFactory Factory);
    template <typename T> void Register() {
        Register(T::StaticClassName(),
                 [](TLocationEvent* AEvent) -> TLocationEventState* { return new T(AEvent); });
    }
    bool Contains(std::string_view ClassName) const { return Find(ClassName) != nullptr; }
    // A new step of the class, appended to AEvent; null when the class is not registered.
    TLocationEventState* Create(std::string_view ClassName, TLocationEvent* AEvent) const;
    // The registered names, in order of registration.
    std::vector<std::string> Names() const;

private:
    const TFactory* Find(std::string_view ClassName) const;
    std::vector<std::pair<std::string, TFactory>> FEntries;
};

// The registry of step classes, made on first use (the built-in steps register themselves when
// the program starts) and freed when the program ends. Registration belongs to start-up, on one
// thread; lookups are for the main thread.
TLocationEventRegistry& LocationEventRegistry();
