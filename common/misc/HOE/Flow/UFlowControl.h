#pragma once
// The flow control of a location: a set of named channels (UFlowChannel.h), each a queue of flow
// states, updated one after another every frame in the order of their names. The main channel
// "Main" also carries the idle state through which the player's clicks reach the game objects;
// whatever is queued on it holds the player's input until it is done.
//
// It is a root object for scripts too (TScriptObjects): its channels are listed there by name,
// and a name asked for that is not listed yet is registered on demand (TryRegisterObject). Scripts
// usually reach a channel through the published method Channel ("FC.Channel('Main')").
//
// Channels are freed only when no channel runs and no state handles input, so that a script may
// clear or unregister the channel (or free the state) that runs it: the free happens after its
// step. Main thread only.

#include "UFlowChannel.h"
#include "UGClassDesc.h"
#include "UGWindowHost.h"
#include "UObjectWrapper.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TBaseFlowState;
class TGameObject;
class TGXMLNode;

class TBaseFlowControl : public TScriptObjects {
    TG_CLASS(TBaseFlowControl, TScriptObjects)
    TG_CLASS_DESC()
    // AOwner (the location; may be null) becomes the engine owner, so the flow control goes with
    // it. The channel "Main" is made at once.
    explicit TBaseFlowControl(TGObject* AOwner);
    ~TBaseFlowControl() override;

    // The channel of that name, registered on demand.
    bool TryRegisterObject(std::string_view Name) override;

    // The owning location (engine owner).
    TGObject* GetLocation() const { return GetOwner(); }
    // The channel "Main"; it always exists.
    TBaseFlowChannel* GetMainChannel() const { return FMainChannel; }
    int GetCount() const { return int(FChannels.size()); }
    // In the order of their names (letter case ignored).
    TBaseFlowChannel* GetChannels(int Index) const;
    const std::string& GetChannelName(int Index) const;

    // Adds Channel (taken over) under Name. A name taken already (letter case ignored) is the
    // generic error, and so is a name holding a control character; Channel is freed then.
    void AddChannel(const std::string& Name, TBaseFlowChannel* Channel);
    // A new channel under Name, unless one of that name exists.
    void RegisterChannel(const std::string& Name);
    // Drops the channel of that name with its states (not finalised); nothing when there is none.
    // Unregistering "Main" leaves an empty "Main" in its place.
    void UnregisterChannel(const std::string& Name);
    // The channel of that name, letter case ignored; the generic error when there is none.
    TBaseFlowChannel* Channel(const std::string& Name) const;
    TBaseFlowChannel* FindChannel(std::string_view Name) const;
    // Frees every channel with its states (none finalised) and, with CreateMainChannel, makes
    // "Main" again.
    void Clear(bool CreateMainChannel);

    // Updates every channel, in order, by Elapsed milliseconds.
    void Update(int Elapsed);

    // An element "FlowControl" with a "FlowChannel" (its "Name" and its states) per channel.
    TGPtr<TGXMLNode> SaveToXML() const;
    // Replaces every channel with those of Node (a "FlowControl" element). Whatever happens, "Main"
    // exists afterwards: a flow without one gets an empty one. A failure (an unknown state class, a
    // duplicate channel name) propagates after the channels read so far have been kept.
    void LoadFromXML(const TGXMLNode& Node);

    // The player's input and drawing, handed to the head state of the main channel (nothing when
    // it is empty). Through these, a state's handler may free anything of the flow: it goes once
    // the handler has returned.
    void Draw();
    void GameObjectMouseDown(TGameObject* Object, TGMouseButton Button);
    void GameObjectMouseUp(TGameObject* Object, TGMouseButton Button);
    void GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button);
    void GameObjectBeforeDraw(TGameObject* Object);
    void GameObjectAfterDraw(TGameObject* Object);
    void WindowMouseDown(TGMouseButton Button);
    void WindowMouseUp(TGMouseButton Button);
    void WindowKeyDown(int Key);

protected:
    using TChannelFactory = TBaseFlowChannel* (*)(TBaseFlowControl* FlowControl);
    // For subclasses whose channels are of another class: AFactory makes every channel, "Main"
    // included.
    TBaseFlowControl(TGObject* AOwner, TChannelFactory AFactory);

private:
    // Keeps channel frees back while a channel runs or a state handles input.
    struct TBusy {
        explicit TBusy(TBaseFlowControl* AControl);
        ~TBusy();
        TBaseFlowControl* Control;
    };

    TBaseFlowChannel* NewChannel();
    void AddMainChannel();
    void EnsureMainChannel();
    // Takes the entry at Index out and frees its channel (or keeps it for later while busy).
    void DisposeChannel(std::size_t Index);
    void FreeChannel(TBaseFlowChannel* Channel);
    // Lists the channels again as the root's members (after one left).
    void RelistMembers();
    void ToHead(const std::function<void(TBaseFlowState* Head)>& Call);
    std::size_t LowerBound(const std::string& Key) const;

    TChannelFactory FFactory;
    struct TEntry {
        std::string Key;  // the name lower-cased, by which the list is sorted
        std::string Name; // as given
        TBaseFlowChannel* Channel;
    };
    std::vector<TEntry> FChannels;
    TBaseFlowChannel* FMainChannel = nullptr;
    int FBusy = 0;
    std::vector<TBaseFlowChannel*> FDoomed;
};

// The flow control every location uses: its channels are TFlowChannel.
class TFlowControl : public TBaseFlowControl {
    TG_CLASS(TFlowControl, TBaseFlowControl)
    TG_CLASS_DESC()
    explicit TFlowControl(TGObject* AOwner);

    // As TBaseFlowControl::Channel; EInvalidCast for a channel of another class.
    TFlowChannel* Channel(const std::string& Name) const;
    // Null only when a channel of another class was added as "Main" by hand.
    TFlowChannel* GetMainChannel() const;

protected:
    TFlowControl(TGObject* AOwner, TChannelFactory AFactory) : TBaseFlowControl(AOwner, AFactory) {}
};
