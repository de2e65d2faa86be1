/*
 * Implements the binding and member lookup of script object wrappers, plus the named registry
 * behind the script root. A wrapper holds raw pointers to its engine object and its attribute list
 * and subscribes to the destroy notice of each, so a destroyed subject leaves a null pointer
 * rather than a dangling one. Member lookup tries the class's published properties, then its
 * published methods, then the attribute list. TScriptObjects keeps its wrappers in a vector sorted
 * by lower-cased name and searched with LowerBound. Clear always lists the undefined object again,
 * and Resolve falls back to that wrapper for names it cannot find.
 */
#include "UObjectWrapper.h"
#include "UGUtils.h"

#include "UDynProperties.h"
#include "UGError.h"
#include "UScriptProcessor.h"

#include <algorithm>

namespace {} // namespace

// --- TObjectWrapper ---------------------------------------------------------------------------

TObjectWrapper::TObjectWrapper(TScriptProcessor* AScriptProcessor, std::string_view AName)
    : FScriptProcessor(AScriptProcessor), FName(AName) {}

void TObjectWrapper::SetRefObject(TGObject* AObject) {
    if (AObject == FRefObject) return;
    // Unsubscribing is skipped when the old object also serves as the attribute list, so that the
    // attribute list is still notified when it is destroyed.
    if (FRefObject && FRefObject != FMetaPropList) UnSubscribe(FRefObject);
    FRefObject = AObject;
    if (AObject) {
        // Binding null leaves FClassDesc untouched, so the wrapper keeps describing the class of
        // the last bound object.
        FClassDesc = ClassDescOf(AObject);
        Subscribe(AObject, &TGObject::NotifyDestroy, this, &TObjectWrapper::OnSubjectDestroyed);
    }
}

void TObjectWrapper::SetMetaPropList(TDynProperties* AList) {
    if (AList == FMetaPropList) return;
    // This mirrors SetRefObject: an attribute list that is also the bound object keeps its
    // subscription for that role.
    if (FMetaPropList && FMetaPropList != FRefObject) UnSubscribe(FMetaPropList);
    FMetaPropList = AList;
    if (AList)
        Subscribe(static_cast<TGObject*>(AList), &TGObject::NotifyDestroy, this,
                  &TObjectWrapper::OnSubjectDestroyed);
}

// Both checks run, so a subject that is both the object and the attribute list clears both
// pointers.
void TObjectWrapper::OnSubjectDestroyed(TGObject* Sender) {
    if (Sender == FRefObject) FRefObject = nullptr;
    if (Sender == FMetaPropList) FMetaPropList = nullptr;
}

// A published property wins over a method of the same name, and attributes are searched only when
// the class has neither. An attribute whose index is MaxAttributes or more yields mNone; for
// example, index 256 is never found by name.
TObjectWrapper::TMember TObjectWrapper::FindMember(std::string_view Name) const {
    TMember Result;
    if (FClassDesc) {
        if ((Result.Property = FClassDesc->FindProperty(Name))) {
            Result.Kind = TMember::mProperty;
            return Result;
        }
        if ((Result.Method = FClassDesc->FindMethod(Name))) {
            Result.Kind = TMember::mMethod;
            return Result;
        }
    }
    if (FMetaPropList) {
        const int Index = FMetaPropList->FindProp(Name);
        if (Index >= 0 && Index < MaxAttributes) {
            Result.Kind = TMember::mAttribute;
            Result.Attribute = Index;
        }
    }
    return Result;
}

std::string TObjectWrapper::GetText() const {
    std::string Text = "[object ";
    // With a class named TScriptUndefinedObject and the name UndefinedObject, this gives "[object
    // TScriptUndefinedObject UndefinedObject]". Without a class description, "TGObject" is used
    // instead.
    Text += FClassDesc ? FClassDesc->GetName() : std::string("TGObject");
    if (!FName.empty()) Text += " " + FName;
    return Text + "]";
}

std::string TObjectWrapper::Describe() const {
    if (!FName.empty()) return FName;
    return FClassDesc ? FClassDesc->GetName() : std::string("object");
}

// --- TScriptUndefinedObject -------------------------------------------------------------------

TG_DEFINE_CLASS_DESC(TScriptUndefinedObject,
                     B.Property("ID", &TScriptUndefinedObject::GetID, &TScriptUndefinedObject::SetID))

// --- TScriptObjects ---------------------------------------------------------------------------

TScriptObjects::TScriptObjects(TScriptProcessor* AScriptProcessor, TGObject* AUndefinedObject,
                               TDynProperties* AUndefinedAttrs)
    : FScriptProcessor(AScriptProcessor),
      FUndefinedObject(AUndefinedObject ? AUndefinedObject : new TScriptUndefinedObject),
      FUndefinedAttrs(AUndefinedAttrs) {
    // Lists the undefined object under "UndefinedObject", so a root starts with exactly one entry.
    Clear();
}

TScriptObjects::~TScriptObjects() {
    // The wrappers let go of the undefined object before it goes.
    FWrappers.clear();
}

bool TScriptObjects::TryRegisterObject(std::string_view Name) {
    (void)Name;
    return false;
}

// Binary search on the keys. It is correct only while FWrappers stays sorted by key, which
// AddObject keeps by inserting each key at its lower bound.
std::size_t TScriptObjects::LowerBound(const std::string& Key) const {
    return std::size_t(
        std::lower_bound(FWrappers.begin(), FWrappers.end(), Key,
                         [](const auto& Entry, const std::string& K) { return Entry.first < K; }) -
        FWrappers.begin());
}

TObjectWrapper* TScriptObjects::AddObject(std::string_view Name, TGObject* Obj, TDynProperties* APropList) {
    // Keys are lower-cased, so "Hero" and "HERO" collide and the second one raises.
    std::string Key = LowerAscii(Name);
    const std::size_t At = LowerBound(Key);
    if (At < FWrappers.size() && FWrappers[At].first == Key)
        throw Error(Format("Script object \"%.*s\" is registered already", int(Name.size()), Name.data()));
    TObjectWrapperPtr Wrapper(new TObjectWrapper(FScriptProcessor, Name), TGObjectDeleter());
    Wrapper->SetRefObject(Obj);
    Wrapper->SetMetaPropList(APropList);
    // Inserting at the lower bound keeps the vector sorted for later searches.
    FWrappers.insert(FWrappers.begin() + std::ptrdiff_t(At), {std::move(Key), Wrapper});
    return Wrapper.get();
}

TObjectWrapper* TScriptObjects::Find(std::string_view Name) const {
    const std::string Key = LowerAscii(Name);
    const std::size_t At = LowerBound(Key);
    return At < FWrappers.size() && FWrappers[At].first == Key ? FWrappers[At].second.get() : nullptr;
}

// Linear scan in name order; when several wrappers share Obj, the one whose name sorts first wins.
TObjectWrapper* TScriptObjects::FindByObject(const TGObject* Obj) const {
    if (!Obj) return nullptr;
    for (const auto& Entry : FWrappers)
        if (Entry.second->GetRefObject() == Obj) return Entry.second.get();
    return nullptr;
}

TObjectWrapper* TScriptObjects::Resolve(std::string_view Name) {
    TObjectWrapper* Wrapper = Find(Name);
    // The undefined object's wrapper is never dropped here, even when its object is gone; it is
    // still returned as the fallback.
    if (Wrapper && !Wrapper->IsBound() && Wrapper != GetUndefinedObjectWrapper()) {
        // Its object is gone: the name is free again, for an object registered under it since
        // (scripts still holding the old wrapper get script errors from it).
        FWrappers.erase(FWrappers.begin() + std::ptrdiff_t(LowerBound(LowerAscii(Name))));
        Wrapper = nullptr;
    }
    if (!Wrapper && TryRegisterObject(Name)) Wrapper = Find(Name);
    if (!Wrapper) Wrapper = GetUndefinedObjectWrapper();
    // Called for the undefined fallback too, not only for listed objects.
    ObjectTouched(Wrapper);
    return Wrapper;
}

void TScriptObjects::Clear() {
    FWrappers.clear();
    AddObject("UndefinedObject", FUndefinedObject.get(), FUndefinedAttrs);
}

TObjectWrapper* TScriptObjects::GetUndefinedObjectWrapper() const {
    // Clear always lists this name, so this is null only if that entry has been removed since.
    return Find("UndefinedObject");
}
