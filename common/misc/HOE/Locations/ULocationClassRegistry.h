#pragma once
// Location classes by the name a location document gives in "Class": the game's locations and
// the puzzle locations that bring their own logic. Thread-safe: locations are built on loader
// threads.

#include "UGObject.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TBaseLocation;
class TGResourceLibrary;
class TGXMLNode;

struct TLocationClassDesc {
    std::string Name;
    std::function<TBaseLocation*(TGObject* AOwner)> Create;
};

// Append-only.
class TLocationClassRegistry {
public:
    // Appends a class under Name (a later entry of the same name is never found).
    void Add(std::string_view Name, std::function<TBaseLocation*(TGObject* AOwner)> Create);
    template <typename T> void Add() {
        Add(T::StaticClassName(), [](TGObject* AOwner) -> TBaseLocation* { return new T(AOwner); });
    }
    // The first entry named Name (compared exactly); the generic error "Wrong location class
    // name: <Name>" when there is none.
    TLocationClassDesc GetItem(std::string_view Name) const;
    bool Contains(std::string_view Name) const;
    std::vector<std::string> Names() const;
};

// The program's registry, made on first use with TLocation, TLocationWithChars and
// TLocationWithWatch in it.
TLocationClassRegistry& LocationClassRegistry();

// Makes ".loc" documents resources of the "loc" folder (read as TLocation when loaded as plain
// resources); safe to repeat.
void RegisterLocationResources();

// A new location of the class Root names ("Class"; TLocation when absent), with URL, loaded from
// Root with Library. Raises what the class lookup or the loading raises, freeing the location.
TGPtr<TBaseLocation> CreateLocationFromXML(TGObject* AOwner, TGResourceLibrary* Library, std::string_view URL,
                                           const TGXMLNode& Root);
