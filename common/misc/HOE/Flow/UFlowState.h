#pragma once
// Flow states: the steps queued on a flow channel (UFlowChannel.h). Each is a state of the state
// queue (UState.h) that also saves and restores itself as a "FlowState" element, draws over the
// location and receives the player's input while it is the head of the main channel. Every class
// registers with the flow-state class registry under its class name, by which a saved flow is
// rebuilt.

#include "UGClassDesc.h"
#include "UGWindowHost.h"
#include "UState.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TBaseFlowChannel;
class TFlowLocation;
class TGameObject;
class TGXMLNode;

class TBaseFlowState : public TState {
    TG_CLASS(TBaseFlowState, TState)
    TG_CLASS_DESC()
    // Queues the new state on AChannel (null: a state of no channel).
    explicit TBaseFlowState(TBaseFlowChannel* AChannel);

    // The state's queue as a channel (EInvalidCast for a queue of another class); null without
    // one.
    TBaseFlowChannel* GetFlowChannel() const;
    // The location that owns the channel's flow control; the null location without one.
    TFlowLocation& GetFlowLocation() const;

    // Reads "Status" (0, 1 or 2; anything else is the generic error), then the class's own
    // attributes.
    virtual void LoadFromXML(const TGXMLNode& Node);
    // A new "FlowState" element: "ClassName", "Status", then the class's own attributes.
    virtual TGPtr<TGXMLNode> SaveToXML() const;

    // Drawing and input while the state is the head of the main channel. A state that does not
    // handle an event swallows it; the base handles nothing.
    virtual void Draw() {}
    virtual void GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) {
        (void)Object, (void)Button;
    }
    virtual void GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) { (void)Object, (void)Button; }
    virtual void GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) {
        (void)Object, (void)Button;
    }
    virtual void GameObjectBeforeDraw(TGameObject* Object) { (void)Object; }
    virtual void GameObjectAfterDraw(TGameObject* Object) { (void)Object; }
    virtual void WindowMouseDown(TGMouseButton Button) { (void)Button; }
    virtual void WindowMouseUp(TGMouseButton Button) { (void)Button; }
    virtual void WindowKeyDown(int Key) { (void)Key; }

    // Builds a state from a saved "FlowState" element and queues it on Channel. A "ClassName"
    // that no registered class has is the generic error "Wrong FlowState class name: %s"; a
    // failure while the state loads takes the half-built state out of the channel and frees it
    // before it propagates.
    static TBaseFlowState* CreateFromXML(TBaseFlowChannel* Channel, const TGXMLNode& Node);

protected:
    // Where the state's scripts and errors are reported: "<location>.<class>" (just the class
    // without a named location).
    std::string DescribeForErrors() const;
};

// The base of the game's own states.
class TFlowState : public TBaseFlowState {
    TG_CLASS(TFlowState, TBaseFlowState)
    using TBaseFlowState::TBaseFlowState;
};

// The flow-state classes by class name (letter case counts): an append-only list, made when the
// first class registers and kept until the program ends. Units register their classes when the
// program starts (FlowStateClassRegistrar).
class TFlowStateClassRegistry {
public:
    // The virtual constructor of a class: a new state queued on the channel.
    using TFactory = std::function<TBaseFlowState*(TBaseFlowChannel* Channel)>;

    static TFlowStateClassRegistry& Instance();
    // Appends the class; registering a name again replaces its factory.
    void Register(std::string_view ClassName, TFactory Factory);
    // Null when no class of that exact name is registered.
    const TFactory* Find(std::string_view ClassName) const;
    int GetCount() const;
    std::string GetClassName(int Index) const;

private:
    TFlowStateClassRegistry() = default;
    struct TEntry {
        std::string Name;
        TFactory Factory;
    };
    std::vector<TEntry> FItems;
};

// Registers T (a flow state constructible from its channel) under its class name.
template <typename T> void RegisterFlowStateClass() {
    TFlowStateClassRegistry::Instance().Register(
        T::StaticClassName(), [](TBaseFlowChannel* Channel) -> TBaseFlowState* { return new T(Channel); });
}
