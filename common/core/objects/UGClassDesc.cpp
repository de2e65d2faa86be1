/*
 * Keeps the registry of class descriptions and answers lookups in it. RegisterClassDesc flattens a
 * description's member lists, own members first and then the parent's already flattened lists, and
 * stores it under the registry mutex in registration order. A parent is registered before its
 * children because the builder asks for the parent's description first. Name lookups take the
 * newest registration, and ClassDescOf caches its answer per class-name pointer until the next
 * registration.
 */
#include "UGClassDesc.h"

#include "UGUtils.h"

#include <mutex>
#include <unordered_map>

namespace {

bool SameName(std::string_view A, std::string_view B, bool IgnoreCase) {
    return IgnoreCase ? SameText(A, B) : A == B;
}

struct TRegistry {
    std::mutex Lock;
    std::vector<std::unique_ptr<TGClassDesc>> Descs; // in order of registration
    // The answers of ClassDescOf by the class-name text of the object (the address that
    // ClassName answers, the same for every object of a class).
    std::unordered_map<const char*, const TGClassDesc*> ByClassName;
};

TRegistry& Registry() {
    static TRegistry* Instance = new TRegistry; // never freed: descriptions outlive every object
    return *Instance;
}

int Depth(const TGClassDesc* Desc) {
    // Counts the description and its ancestors: the root has depth 1, a direct child of it 2.
    int Result = 0;
    for (; Desc; Desc = Desc->GetParent())
        ++Result;
    return Result;
}

} // namespace

namespace GWClassDescDetail {

void WrongClass(const TGObject* Object, const char* Expected) {
    // A null object is reported as nil.
    throw EInvalidCast(
        Format("Invalid class typecast: %s is not a %s", Object ? Object->ClassName() : "nil", Expected));
}

void OutOfRange(std::int64_t Value, TGOleVarType Type) {
    throw EConvertError(Format("%lld is out of the range of %s", static_cast<long long>(Value),
                               TGOleVariant::TypeName(Type).c_str()));
}

} // namespace GWClassDescDetail

TGObject* TGClassDesc::Create(TGObject* AOwner) const {
    // Descriptions of abstract classes, of classes without a constructor taking the owner, and the
    // root have no factory.
    if (!FFactory) throw Error(Format("Class %s cannot be created by name", FName.c_str()));
    return FFactory(AOwner);
}

const TGPropertyDesc* TGClassDesc::FindProperty(std::string_view Name, bool IgnoreCase) const {
    for (const TGPropertyDesc* Prop : FAllProperties)
        if (SameName(Prop->Name, Name, IgnoreCase)) return Prop;
    return nullptr;
}

const TGMethodDesc* TGClassDesc::FindMethod(std::string_view Name, bool IgnoreCase) const {
    for (const TGMethodDesc* Method : FAllMethods)
        if (SameName(Method->Name, Name, IgnoreCase)) return Method;
    return nullptr;
}

bool TGClassDesc::InheritsFrom(const TGClassDesc* Other) const {
    for (const TGClassDesc* Desc = this; Desc; Desc = Desc->FParent)
        if (Desc == Other) return true;
    return false;
}

const TGClassDesc& TGObjectClassDesc() {
    static const TGClassDesc& Desc = []() -> const TGClassDesc& {
        auto Root = std::unique_ptr<TGClassDesc>(new TGClassDesc);
        Root->FName = TGObject::StaticClassName();
        // Every object is an instance of the root, so the ancestor search in ClassDescOf finds at
        // least the root.
        Root->FIsInstance = [](const TGObject*) { return true; };
        return RegisterClassDesc(std::move(Root));
    }();
    return Desc;
}

const TGClassDesc& RegisterClassDesc(std::unique_ptr<TGClassDesc> Desc) {
    for (const auto& Prop : Desc->FProperties)
        Desc->FAllProperties.push_back(Prop.get());
    for (const auto& Method : Desc->FMethods)
        Desc->FAllMethods.push_back(Method.get());
    if (Desc->FParent) {
        // The parent's lists already include its own ancestors, so one level of copying gives the
        // whole chain.
        Desc->FAllProperties.insert(Desc->FAllProperties.end(), Desc->FParent->FAllProperties.begin(),
                                    Desc->FParent->FAllProperties.end());
        Desc->FAllMethods.insert(Desc->FAllMethods.end(), Desc->FParent->FAllMethods.begin(),
                                 Desc->FParent->FAllMethods.end());
    }
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    R.Descs.push_back(std::move(Desc));
    // A new description may be a nearer answer for classes looked up before.
    R.ByClassName.clear();
    // Descriptions are held by unique_ptr, so this reference stays valid when the vector grows.
    return *R.Descs.back();
}

const TGClassDesc* FindClassDesc(std::string_view Name) {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    // The newest registration of a name wins.
    for (auto It = R.Descs.rbegin(); It != R.Descs.rend(); ++It)
        if (SameName((*It)->GetName(), Name, true)) return It->get();
    return nullptr;
}

const TGClassDesc* ClassDescOf(const TGObject* Object) {
    if (!Object) return nullptr;
    // Called before taking the lock, because registering the root locks the same non-recursive
    // mutex.
    const TGClassDesc& Root = TGObjectClassDesc();
    TRegistry& R = Registry();
    const char* Name = Object->ClassName();
    std::lock_guard Guard(R.Lock);
    if (auto Found = R.ByClassName.find(Name); Found != R.ByClassName.end()) return Found->second;
    const TGClassDesc* Result = nullptr;
    for (auto It = R.Descs.rbegin(); It != R.Descs.rend() && !Result; ++It)
        if ((*It)->GetName() == Name) Result = It->get();
    if (!Result) {
        // A class without a description of its own: its nearest described ancestor.
        int Best = 0;
        for (const auto& Desc : R.Descs)
            if (Desc->IsInstance(Object) && Depth(Desc.get()) > Best) {
                Best = Depth(Desc.get());
                Result = Desc.get();
            }
    }
    if (!Result) Result = &Root;
    R.ByClassName.emplace(Name, Result);
    return Result;
}

std::vector<std::string> ClassDescNames() {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    std::vector<std::string> Result;
    for (const auto& Desc : R.Descs)
        Result.push_back(Desc->GetName());
    return Result;
}
