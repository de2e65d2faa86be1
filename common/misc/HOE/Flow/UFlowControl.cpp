/*
 * Keeps a flow control's channels in a vector sorted by lower-cased name, so lookups are binary
 * searches and updating and saving go in name order. Each channel is also listed as a script
 * member under its given name. A busy count (TBusy), held by Update and by the input and draw
 * forwarding in ToHead, defers channel frees: FreeChannel clears the states at once but parks the
 * channel in FDoomed, and the last TBusy to end frees what is parked. AddMainChannel and
 * EnsureMainChannel restore "Main" after construction, unregistering and loading. TFlowControl
 * supplies a factory that makes TFlowChannel and narrows Channel and GetMainChannel to that class.
 */
#include "UFlowControl.h"
#include "UGUtils.h"

#include "UFlowState.h"
#include "UGError.h"
#include "UGXMLNode.h"

#include <algorithm>

namespace {

// Plain functions that match TChannelFactory; the constructors store one of them and every
// channel, "Main" included, is made through it.
TBaseFlowChannel* MakeBaseChannel(TBaseFlowControl* FlowControl) {
    return new TBaseFlowChannel(FlowControl);
}

TBaseFlowChannel* MakeChannel(TBaseFlowControl* FlowControl) {
    return new TFlowChannel(FlowControl);
}

// LoadFromXML compares it exactly; FindChannel matches it in any letter case.
constexpr const char* MainChannelName = "Main";

} // namespace

// --- TBaseFlowControl -------------------------------------------------------------------------

TBaseFlowControl::TBusy::TBusy(TBaseFlowControl* AControl) : Control(AControl) {
    // Holders nest. Update holds 1, and a state that reaches ToHead during it raises the count to
    // 2.
    ++Control->FBusy;
}

TBaseFlowControl::TBusy::~TBusy() {
    // Only the outermost holder frees anything: going from 2 to 1 returns here, and going from 1
    // to 0 goes on.
    if (--Control->FBusy > 0) return;
    // The loop walks a local vector that nothing else can change. The clear puts the moved-from
    // member into a known empty state.
    std::vector<TBaseFlowChannel*> Doomed = std::move(Control->FDoomed);
    Control->FDoomed.clear();
    for (TBaseFlowChannel* Channel : Doomed)
        TGObject::Free(Channel);
}

TBaseFlowControl::TBaseFlowControl(TGObject* AOwner) : TBaseFlowControl(AOwner, MakeBaseChannel) {}

TBaseFlowControl::TBaseFlowControl(TGObject* AOwner, TChannelFactory AFactory)
    // Its wrappers are never handed to a script engine (scripts get the channels through
    // Channel), so they need no processor.
    : TScriptObjects(nullptr), FFactory(AFactory) {
    // A null owner is simply not set.
    if (AOwner) SetOwner(AOwner);
    // FFactory is already initialised here, so "Main" is made through the subclass's factory.
    AddMainChannel();
}

// Parked channels are freed too. DisposeChannel erased their entries earlier, so none of them is
// freed twice.
TBaseFlowControl::~TBaseFlowControl() {
    for (TEntry& Entry : FChannels)
        TGObject::Free(Entry.Channel);
    FChannels.clear();
    for (TBaseFlowChannel* Channel : FDoomed)
        TGObject::Free(Channel);
    FDoomed.clear();
}

TBaseFlowChannel* TBaseFlowControl::NewChannel() {
    return FFactory(this);
}

// FMainChannel is set only after AddChannel has succeeded.
void TBaseFlowControl::AddMainChannel() {
    TBaseFlowChannel* Channel = NewChannel();
    AddChannel(MainChannelName, Channel);
    FMainChannel = Channel;
}

void TBaseFlowControl::EnsureMainChannel() {
    if (FMainChannel) return;
    // A saved "main" (in other letters) is taken for it rather than refused as a duplicate.
    FMainChannel = FindChannel(MainChannelName);
    if (!FMainChannel) AddMainChannel();
}

// A binary search on Key. It needs FChannels sorted by Key, which AddChannel keeps by inserting at
// this very position.
std::size_t TBaseFlowControl::LowerBound(const std::string& Key) const {
    return std::size_t(
        std::lower_bound(FChannels.begin(), FChannels.end(), Key,
                         [](const TEntry& Entry, const std::string& K) { return Entry.Key < K; }) -
        FChannels.begin());
}

TBaseFlowChannel* TBaseFlowControl::GetChannels(int Index) const {
    // GetChannelName calls this only for the bounds check and its error.
    if (Index < 0 || Index >= GetCount())
        throw Error(Format("Flow channel index out of bounds (%d of %d)", Index, GetCount()));
    return FChannels[std::size_t(Index)].Channel;
}

const std::string& TBaseFlowControl::GetChannelName(int Index) const {
    GetChannels(Index);
    return FChannels[std::size_t(Index)].Name;
}

void TBaseFlowControl::AddChannel(const std::string& Name, TBaseFlowChannel* Channel) {
    // A saved flow cannot carry control characters: such a name would come back as another.
    if (std::any_of(Name.begin(), Name.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20; })) {
        // The caller handed the channel over, so it is freed on either refusal.
        TGObject::Free(Channel);
        throw Error("Flow channel name holds a control character");
    }
    // "Main" and "MAIN" share the key "main", so the second one is a duplicate.
    std::string Key = LowerAscii(Name);
    const std::size_t At = LowerBound(Key);
    if (At < FChannels.size() && FChannels[At].Key == Key) {
        TGObject::Free(Channel);
        throw Error(Format("Duplicate flow channel name: %s", Name.c_str()));
    }
    // Keys "a" and "c" with a new "b" give At = 1, and the order stays sorted.
    FChannels.insert(FChannels.begin() + std::ptrdiff_t(At), TEntry{std::move(Key), Name, Channel});
    // The script member is added only when no member of that exact name is listed yet.
    if (!Find(Name)) AddObject(Name, Channel, nullptr);
}

void TBaseFlowControl::RegisterChannel(const std::string& Name) {
    // Case-insensitive: RegisterChannel("main") does nothing while "Main" exists.
    if (!FindChannel(Name)) AddChannel(Name, NewChannel());
}

TBaseFlowChannel* TBaseFlowControl::FindChannel(std::string_view Name) const {
    const std::string Key = LowerAscii(Name);
    const std::size_t At = LowerBound(Key);
    return At < FChannels.size() && FChannels[At].Key == Key ? FChannels[At].Channel : nullptr;
}

TBaseFlowChannel* TBaseFlowControl::Channel(const std::string& Name) const {
    TBaseFlowChannel* Found = FindChannel(Name);
    if (!Found) throw Error(Format("Flow channel \"%s\" is not registered", Name.c_str()));
    return Found;
}

void TBaseFlowControl::FreeChannel(TBaseFlowChannel* Channel) {
    // States go now unless the channel runs; the channel itself waits while anything runs.
    Channel->Clear();
    if (FBusy > 0)
        FDoomed.push_back(Channel);
    else
        TGObject::Free(Channel);
}

void TBaseFlowControl::DisposeChannel(std::size_t Index) {
    // The pointer is read before the entry is erased.
    TBaseFlowChannel* Channel = FChannels[Index].Channel;
    FChannels.erase(FChannels.begin() + std::ptrdiff_t(Index));
    // Cleared so that EnsureMainChannel, or the caller, can make "Main" again.
    if (Channel == FMainChannel) FMainChannel = nullptr;
    FreeChannel(Channel);
}

void TBaseFlowControl::RelistMembers() {
    // The members are rebuilt from FChannels, so the dropped channel's member disappears.
    TScriptObjects::Clear();
    for (const TEntry& Entry : FChannels)
        if (!Find(Entry.Name)) AddObject(Entry.Name, Entry.Channel, nullptr);
}

void TBaseFlowControl::UnregisterChannel(const std::string& Name) {
    const std::string Key = LowerAscii(Name);
    const std::size_t At = LowerBound(Key);
    // An unknown name changes nothing, not even the member list.
    if (At >= FChannels.size() || FChannels[At].Key != Key) return;
    DisposeChannel(At);
    RelistMembers();
    // After "Main" is dropped, FMainChannel is null and FindChannel misses, so a new empty "Main"
    // is added.
    EnsureMainChannel();
}

void TBaseFlowControl::Clear(bool CreateMainChannel) {
    // The members go first, so no listed member is left pointing at a freed channel.
    TScriptObjects::Clear();
    // Disposing from the back means each erase moves no other entries.
    while (!FChannels.empty())
        DisposeChannel(FChannels.size() - 1);
    // With false, FMainChannel is null afterwards because disposing "Main" cleared it.
    if (CreateMainChannel) AddMainChannel();
}

bool TBaseFlowControl::TryRegisterObject(std::string_view Name) {
    for (const TEntry& Entry : FChannels)
        if (Entry.Key == LowerAscii(Name)) {
            AddObject(Entry.Name, Entry.Channel, nullptr);
            return true;
        }
    return false;
}

void TBaseFlowControl::Update(int Elapsed) {
    // The whole pass is busy, so a channel disposed by another channel's step is parked, not
    // freed.
    const TBusy Busy(this);
    // Channels may come and go while others run: each is looked up again before it runs.
    std::vector<TBaseFlowChannel*> Order;
    // Channels added during the pass are not in this snapshot, so they first run on the next
    // Update.
    Order.reserve(FChannels.size());
    for (const TEntry& Entry : FChannels)
        Order.push_back(Entry.Channel);
    for (TBaseFlowChannel* Channel : Order) {
        // A pointer taken out during the pass is still valid because frees are deferred. It is
        // skipped when its entry has gone.
        const bool Registered =
            std::any_of(FChannels.begin(), FChannels.end(),
                        [Channel](const TEntry& Entry) { return Entry.Channel == Channel; });
        if (Registered) Channel->Update(Elapsed);
    }
}

TGPtr<TGXMLNode> TBaseFlowControl::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("FlowControl"));
    for (const TEntry& Entry : FChannels) {
        TGXMLNode* Child = Node->AddChild("FlowChannel");
        Child->SetStrAttr("Name", Entry.Name);
        Entry.Channel->SaveToXML(*Child);
    }
    return Node;
}

void TBaseFlowControl::LoadFromXML(const TGXMLNode& Node) {
    // Its destructor runs on a normal return and on an exception alike, so "Main" exists
    // afterwards in both cases.
    struct TMainGuard {
        TBaseFlowControl* Control;
        ~TMainGuard() { Control->EnsureMainChannel(); }
    } Guard{this};
    // False because "Main" may come from the file.
    Clear(false);
    for (TGXMLNode* Child : Node.GetChilds("FlowChannel")) {
        // Held by TGPtr until it is released to AddChannel, so a throw while loading its states
        // does not leave it unowned.
        TGPtr<TBaseFlowChannel> Channel(NewChannel());
        Channel->LoadFromXML(*Child);
        const std::string& Name = Child->GetStrAttr("Name");
        TBaseFlowChannel* Added = Channel.release();
        AddChannel(Name, Added);
        // Only the exact spelling "Main" is taken here. Other spellings are found by
        // EnsureMainChannel when the guard runs.
        if (Name == MainChannelName) FMainChannel = Added;
    }
}

void TBaseFlowControl::ToHead(const std::function<void(TBaseFlowState* Head)>& Call) {
    const TBusy Busy(this);
    // A local copy of the main channel is used for the call.
    TBaseFlowChannel* Main = FMainChannel;
    // With no main channel or an empty one, the input or drawing goes nowhere.
    if (!Main || Main->Empty()) return;
    const TStateQueue::THold Hold(Main);
    Call(Main->PeekState());
}

void TBaseFlowControl::Draw() {
    // Only the head of "Main" draws through this; other channels' states get no Draw call here.
    ToHead([](TBaseFlowState* Head) { Head->Draw(); });
}

void TBaseFlowControl::GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) {
    ToHead([&](TBaseFlowState* Head) { Head->GameObjectMouseDown(Object, Button); });
}

void TBaseFlowControl::GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) {
    ToHead([&](TBaseFlowState* Head) { Head->GameObjectMouseUp(Object, Button); });
}

void TBaseFlowControl::GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) {
    ToHead([&](TBaseFlowState* Head) { Head->GameObjectInventoryMouseDown(Object, Button); });
}

void TBaseFlowControl::GameObjectBeforeDraw(TGameObject* Object) {
    ToHead([&](TBaseFlowState* Head) { Head->GameObjectBeforeDraw(Object); });
}

void TBaseFlowControl::GameObjectAfterDraw(TGameObject* Object) {
    ToHead([&](TBaseFlowState* Head) { Head->GameObjectAfterDraw(Object); });
}

void TBaseFlowControl::WindowMouseDown(TGMouseButton Button) {
    ToHead([&](TBaseFlowState* Head) { Head->WindowMouseDown(Button); });
}

void TBaseFlowControl::WindowMouseUp(TGMouseButton Button) {
    ToHead([&](TBaseFlowState* Head) { Head->WindowMouseUp(Button); });
}

void TBaseFlowControl::WindowKeyDown(int Key) {
    ToHead([&](TBaseFlowState* Head) { Head->WindowKeyDown(Key); });
}

// "Owner" is published through GetLocation.
TG_DEFINE_CLASS_DESC(TBaseFlowControl, B.Property("Count", &TBaseFlowControl::GetCount)
                                           .Property("MainChannel", &TBaseFlowControl::GetMainChannel)
                                           .Property("Owner", &TBaseFlowControl::GetLocation)
                                           .Method("Channel", &TBaseFlowControl::Channel)
                                           .Method("RegisterChannel", &TBaseFlowControl::RegisterChannel)
                                           .Method("UnregisterChannel", &TBaseFlowControl::UnregisterChannel))

// --- TFlowControl -----------------------------------------------------------------------------

TFlowControl::TFlowControl(TGObject* AOwner) : TBaseFlowControl(AOwner, MakeChannel) {}

TFlowChannel* TFlowControl::Channel(const std::string& Name) const {
    // An unknown name raises the base error before any cast is tried.
    TBaseFlowChannel* Found = TBaseFlowControl::Channel(Name);
    auto* Typed = dynamic_cast<TFlowChannel*>(Found);
    if (!Typed)
        throw EInvalidCast(
            Format("Invalid class typecast: %s to %s", Found->ClassName(), TFlowChannel::StaticClassName()));
    return Typed;
}

TFlowChannel* TFlowControl::GetMainChannel() const {
    // Null when "Main" is not a TFlowChannel.
    return dynamic_cast<TFlowChannel*>(TBaseFlowControl::GetMainChannel());
}

TG_DEFINE_CLASS_DESC(TFlowControl, B.Property("MainChannel", &TFlowControl::GetMainChannel)
                                       .Method("Channel", &TFlowControl::Channel))
