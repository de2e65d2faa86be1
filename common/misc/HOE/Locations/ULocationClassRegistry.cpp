/*
 * Keeps the location classes a document may name in one process-wide list, each entry a name and a
 * function that builds a location. Every TLocationClassRegistry reads and appends that same list
 * under one mutex. Lookups walk it in insertion order and compare names exactly.
 * CreateLocationFromXML takes the class name from the root, builds the location through the
 * program's registry, gives it its URL and then loads it.
 */
#include "ULocationClassRegistry.h"

#include "UGError.h"
#include "UGResource.h"
#include "ULocationWithChars.h"

#include <mutex>

namespace {

// The registry objects hold no state of their own, so every instance works on these entries.
struct TRegistryData {
    std::mutex Lock;
    std::vector<TLocationClassDesc> Entries;
};

TRegistryData& Data() {
    static TRegistryData Registry;
    return Registry;
}

} // namespace

void TLocationClassRegistry::Add(std::string_view Name,
                                 std::function<TBaseLocation*(TGObject* AOwner)> Create) {
    const std::lock_guard Guard(Data().Lock);
    Data().Entries.push_back({std::string(Name), std::move(Create)});
}

// Answers a copy of the entry, so the caller can run Create after the lock is released.
TLocationClassDesc TLocationClassRegistry::GetItem(std::string_view Name) const {
    const std::lock_guard Guard(Data().Lock);
    for (const TLocationClassDesc& Entry : Data().Entries)
        if (Entry.Name == Name) return Entry;
    throw Error("Wrong location class name: " + std::string(Name));
}

bool TLocationClassRegistry::Contains(std::string_view Name) const {
    const std::lock_guard Guard(Data().Lock);
    for (const TLocationClassDesc& Entry : Data().Entries)
        if (Entry.Name == Name) return true;
    return false;
}

std::vector<std::string> TLocationClassRegistry::Names() const {
    const std::lock_guard Guard(Data().Lock);
    std::vector<std::string> Names;
    for (const TLocationClassDesc& Entry : Data().Entries)
        Names.push_back(Entry.Name);
    return Names;
}

TLocationClassRegistry& LocationClassRegistry() {
    // Seeded once with the three built-in classes; the static is initialised only once even when
    // several loader threads reach it together.
    static TLocationClassRegistry Registry = [] {
        TLocationClassRegistry Made;
        Made.Add<TLocation>();
        Made.Add<TLocationWithChars>();
        Made.Add<TLocationWithWatch>();
        return Made;
    }();
    return Registry;
}

void RegisterLocationResources() {
    if (ResourceClass("x.loc")) return;
    RegisterResource<TLocation>("loc", {".loc"});
}

TGPtr<TBaseLocation> CreateLocationFromXML(TGObject* AOwner, TGResourceLibrary* Library, std::string_view URL,
                                           const TGXMLNode& Root) {
    const std::string ClassName = Root.GetStrAttrDef("Class", "TLocation");
    // The owning pointer frees the new location if SetURL or LoadFromXML raises.
    TGPtr<TBaseLocation> Location(LocationClassRegistry().GetItem(ClassName).Create(AOwner));
    Location->SetURL(URL);
    Location->LoadFromXML(Library, Root);
    return Location;
}
