/*
 * Implements the base flow state's saving and restoring, and the class registry that maps saved
 * class names to factories. CreateFromXML looks the saved "ClassName" up in the registry, builds
 * the state on its channel through the factory, then lets the state read its attributes: the base
 * reads Status, and subclasses call it before reading their own. The registry is a function-local
 * static, so it exists on first use even when another unit's start-up registration runs first. The
 * base class registers itself at the end.
 */
#include "UFlowState.h"

#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowServices.h"
#include "UGError.h"
#include "UGXMLNode.h"

// --- TBaseFlowState ---------------------------------------------------------------------------

TBaseFlowState::TBaseFlowState(TBaseFlowChannel* AChannel) : TState(AChannel) {}

TBaseFlowChannel* TBaseFlowState::GetFlowChannel() const {
    TStateQueue* Queue = GetStateQueue();
    if (!Queue) return nullptr;
    auto* Channel = dynamic_cast<TBaseFlowChannel*>(Queue);
    // A queue that exists but is not a channel is a programming error, so it throws instead of
    // answering null like the queue-less case.
    if (!Channel)
        throw EInvalidCast(Format("Invalid class typecast: %s to %s", Queue->ClassName(),
                                  TBaseFlowChannel::StaticClassName()));
    return Channel;
}

void TBaseFlowState::LoadFromXML(const TGXMLNode& Node) {
    const int Status = Node.GetIntAttr("Status");
    // The range is checked before SetStatus, so a saved Status of 3 or -1 throws and leaves the
    // state's status as it was.
    if (Status < ssUninitialized || Status > ssFinished)
        throw Error(Format("Wrong FlowState status: %d", Status));
    SetStatus(TStateStatus(Status));
}

TGPtr<TGXMLNode> TBaseFlowState::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("FlowState"));
    Node->SetStrAttr("ClassName", ClassName());
    Node->SetIntAttr("Status", GetStatus());
    return Node;
}

TBaseFlowState* TBaseFlowState::CreateFromXML(TBaseFlowChannel* Channel, const TGXMLNode& Node) {
    const std::string& Name = Node.GetStrAttr("ClassName");
    const TFlowStateClassRegistry::TFactory* Factory = TFlowStateClassRegistry::Instance().Find(Name);
    if (!Factory) throw Error(Format("Wrong FlowState class name: %s", Name.c_str()));
    // The factory has already queued the state on Channel, which is why a failed load below must
    // free it rather than simply drop it.
    TBaseFlowState* State = (*Factory)(Channel);
    try {
        State->LoadFromXML(Node);
    } catch (...) {
        // Leaves its channel as it goes.
        TGObject::Free(State);
        // Rethrows the original exception unchanged, so the caller sees the load error and not one
        // from the cleanup.
        throw;
    }
    return State;
}

TFlowLocation& TBaseFlowState::GetFlowLocation() const {
    TBaseFlowChannel* Channel = GetFlowChannel();
    TBaseFlowControl* Control = Channel ? Channel->GetFlowControl() : nullptr;
    // Each missing link (no channel, no control, no location) ends at the null location, whose
    // name is empty.
    return FlowLocationOf(Control ? Control->GetLocation() : nullptr);
}

std::string TBaseFlowState::DescribeForErrors() const {
    const std::string Location = GetFlowLocation().GetFlowLocationName();
    // A location named "Hall" and a TPauseState give "Hall.TPauseState"; with an empty location
    // name it is just "TPauseState".
    return Location.empty() ? std::string(ClassName()) : Location + "." + ClassName();
}

TG_DEFINE_CLASS_DESC(TBaseFlowState, B.Property("Status", &TState::GetStatus, &TState::SetStatus))

// --- TFlowStateClassRegistry ------------------------------------------------------------------

TFlowStateClassRegistry& TFlowStateClassRegistry::Instance() {
    // Built on the first call, so registrations running from any unit's static initialisers find
    // it ready, whatever order the units start in.
    static TFlowStateClassRegistry Registry;
    return Registry;
}

void TFlowStateClassRegistry::Register(std::string_view ClassName, TFactory Factory) {
    // A linear search over the names: a second Register under the same name replaces the factory
    // in place and keeps the entry's position and the count.
    for (TEntry& Entry : FItems)
        if (Entry.Name == ClassName) {
            Entry.Factory = std::move(Factory);
            return;
        }
    FItems.push_back({std::string(ClassName), std::move(Factory)});
}

const TFlowStateClassRegistry::TFactory* TFlowStateClassRegistry::Find(std::string_view ClassName) const {
    for (const TEntry& Entry : FItems)
        if (Entry.Name == ClassName) return &Entry.Factory;
    return nullptr;
}

int TFlowStateClassRegistry::GetCount() const {
    return int(FItems.size());
}

std::string TFlowStateClassRegistry::GetClassName(int Index) const {
    // at() throws std::out_of_range for an index outside 0 to GetCount() - 1 instead of reading
    // past the list.
    return FItems.at(std::size_t(Index)).Name;
}

namespace {
// Runs during static initialisation, so the base class is in the registry before any saved flow is
// loaded.
const bool Registered = [] {
    RegisterFlowStateClass<TBaseFlowState>();
    return true;
}();
} // namespace
