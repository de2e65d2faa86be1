#pragma once
// A family's class registry: items of a polymorphic list name their class in an attribute
// ("ClassName" for widgets, "ClassId" for channels), and the registry creates an object of that
// class, which then loads itself. Lookups are exact (letter case counts). Each family raises its
// own message for an unknown name.

#include "UGObject.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <typename TBase> class TGClassRegistry {
public:
    using TFactory = std::function<TBase*(TGObject* AOwner)>;

    // Registers Name; registering a name again replaces its factory.
    void Register(std::string_view Name, TFactory Factory) {
        for (auto& Entry : FEntries)
            if (Entry.first == Name) {
                Entry.second = std::move(Factory);
                return;
            }
        FEntries.emplace_back(std::string(Name), std::move(Factory));
    }
    // Registers T under its class name; T needs a constructor taking the owner.
    template <typename T> void Register() {
        Register(T::StaticClassName(), [](TGObject* AOwner) -> TBase* { return new T(AOwner); });
    }

    bool Contains(std::string_view Name) const { return Find(Name) != nullptr; }
    // A new object of the class registered as Name, or null when there is none.
    TBase* Create(std::string_view Name, TGObject* AOwner) const {
        const TFactory* Factory = Find(Name);
        return Factory ? (*Factory)(AOwner) : nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> Result;
        for (const auto& Entry : FEntries)
            Result.push_back(Entry.first);
        return Result;
    }

private:
    const TFactory* Find(std::string_view Name) const {
        for (const auto& Entry : FEntries)
            if (Entry.first == Name) return &Entry.second;
        return nullptr;
    }
    std::vector<std::pair<std::string, TFactory>> FEntries;
};
