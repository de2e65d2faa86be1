#pragma once
// What scripts see of the engine: a wrapper per published engine object, the root object "O"
// under which game objects are reached by identifier, and the script arrays and objects that
// scripts hand to the engine.

#include "UGClassDesc.h"
#include "UGObject.h"
#include "UGVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDynProperties;
class TScriptProcessor;

// An engine object as scripts see it: its published properties and methods (looked up by name,
// letter case counting, ancestors included), then its dynamic attributes (letter case ignored).
// In the script engine it is one object, so a script comparing two reads of the same wrapper
// finds them equal. The wrapper refers to the engine object and to the attribute list without
// owning either; when one of them is destroyed the wrapper lets go of it, and a script touching
// a wrapper whose object is gone gets a script error.
// Wrappers are made by the processor and live until its next Clear (shared, so that a value
// still holding one after that stays valid); main thread only.
class TObjectWrapper : public TGObject,
                       public TGDispatch,
                       public std::enable_shared_from_this<TObjectWrapper> {
    TG_CLASS(TObjectWrapper, TGObject)
    TObjectWrapper(TScriptProcessor* AScriptProcessor, std::string_view AName);

    TScriptProcessor* GetScriptProcessor() const { return FScriptProcessor; }
    // The global name it was registered under; empty for wrappers made on demand.
    const std::string& GetName() const { return FName; }

    TGObject* GetRefObject() const { return FRefObject; }
    // Binds the wrapper to AObject (null unbinds it) and takes the member tables of its class.
    void SetRefObject(TGObject* AObject);
    bool IsBound() const { return FRefObject != nullptr; }
    // The description of the bound object's class (of the last bound one once unbound).
    const TGClassDesc* GetClassDesc() const { return FClassDesc; }

    // The attributes scripts see after the published members, or null. Not owned.
    TDynProperties* GetMetaPropList() const { return FMetaPropList; }
    void SetMetaPropList(TDynProperties* AList);

    // The most attributes a wrapper exposes; later ones are not found by name.
    static constexpr int MaxAttributes = 256;

    struct TMember {
        enum TKind { mNone, mProperty, mMethod, mAttribute } Kind = mNone;
        const TGPropertyDesc* Property = nullptr;
        const TGMethodDesc* Method = nullptr;
        int Attribute = -1; // index in the attribute list
    };
    // Published properties first, then published methods, then attributes.
    TMember FindMember(std::string_view Name) const;

    // "[object <class> <name>]", for messages and for a value converted to text.
    std::string GetText() const override;
    // What a script error says about this wrapper: its name, or its class.
    std::string Describe() const;

private:
    friend struct TScriptBridge;
    friend class TScriptProcessor;
    void OnSubjectDestroyed(TGObject* Sender);

    TScriptProcessor* FScriptProcessor;
    std::string FName;
    TGObject* FRefObject = nullptr;
    const TGClassDesc* FClassDesc = nullptr;
    TDynProperties* FMetaPropList = nullptr;
    // Its object in the script engine, and the heap that holds it (see TScriptProcessor).
    void* FProxy = nullptr;
    std::uint32_t FProxySlot = 0;
    std::uint64_t FProxyHeap = 0;
};

using TObjectWrapperPtr = std::shared_ptr<TObjectWrapper>;

// Stands in for the undefined object of the root until game objects exist: an engine object
// whose "ID" is "UndefinedObject". The game-object layer hands the root a real game object
// instead (TScriptObjects' constructor).
class TScriptUndefinedObject : public TGObject {
    TG_CLASS(TScriptUndefinedObject, TGObject)
    TG_CLASS_DESC()
    explicit TScriptUndefinedObject(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    const std::string& GetID() const { return FID; }
    void SetID(const std::string& Value) { FID = Value; }

private:
    std::string FID = "UndefinedObject";
};

// The root object that scripts know as "O": named wrappers, found ignoring letter case. A name
// that is not there is offered to TryRegisterObject; when it is still missing, the script gets
// the undefined object, so that scripts never fail on a missing name under O.
class TScriptObjects : public TGObject {
    TG_CLASS(TScriptObjects, TGObject)
    // AUndefinedObject (taken over; null: a TScriptUndefinedObject) answers every unknown name,
    // with AUndefinedAttrs (not owned; it lives as long as the undefined object) as its
    // attributes. A root made for a processor (its constructor's argument) may be made with a null
    // AScriptProcessor: the processor then makes itself its processor.
    explicit TScriptObjects(TScriptProcessor* AScriptProcessor, TGObject* AUndefinedObject = nullptr,
                            TDynProperties* AUndefinedAttrs = nullptr);
    ~TScriptObjects() override;

    // Gives a subclass the chance to register Name when a script asks for it (through AddObject);
    // answers whether it did. The base registers nothing.
    virtual bool TryRegisterObject(std::string_view Name);

    // A new wrapper bound to Obj with APropList as its attributes, listed under Name. Raises the
    // generic error when the name (ignoring letter case) is taken.
    TObjectWrapper* AddObject(std::string_view Name, TGObject* Obj, TDynProperties* APropList);
    // The wrapper listed under Name, ignoring letter case; null when there is none.
    TObjectWrapper* Find(std::string_view Name) const;
    // The first wrapper bound to Obj, or null.
    TObjectWrapper* FindByObject(const TGObject* Obj) const;
    // What a script reading O.<Name> gets: the listed wrapper, else one TryRegisterObject added,
    // else the undefined object's wrapper. A listed wrapper whose object is gone is dropped first.
    TObjectWrapper* Resolve(std::string_view Name);
    // Drops every wrapper and lists the undefined object again (which keeps its state).
    void Clear();

    int GetCount() const { return int(FWrappers.size()); }
    // In the order of their names (ignoring letter case).
    TObjectWrapper* GetWrapper(int Index) const { return FWrappers.at(std::size_t(Index)).second.get(); }
    TGObject* GetUndefinedObject() const { return FUndefinedObject.get(); }
    TObjectWrapper* GetUndefinedObjectWrapper() const;

protected:
    // Called when a script reads an object through O, before it gets it: the layers with saved
    // objects mark the object changed here (touching an object is what marks it for saving).
    virtual void ObjectTouched(TObjectWrapper* Wrapper) { (void)Wrapper; }

private:
    friend class TScriptProcessor;
    // The index of the first entry not before Key (lower-cased).
    std::size_t LowerBound(const std::string& Key) const;

    TScriptProcessor* FScriptProcessor;
    std::vector<std::pair<std::string, TObjectWrapperPtr>> FWrappers; // lower-cased name, wrapper
    TGPtr<TGObject> FUndefinedObject;
    TDynProperties* FUndefinedAttrs;
};

// A script object that a script handed to the engine: an array stored in an attribute, or any
// other object a script returned. While its processor lives it refers to the object itself, so
// that a script reading it back gets the same object and sees its changes. When the processor is
// cleared or freed it keeps the object's JSON text instead, from which it is rebuilt the next time
// a script reads it. Its text (GetText) is the JSON text: "[1,\"a\",true]".
// Main thread only, except that it may be released on any thread.
class TJSArrayWrapper : public TGDispatch, public std::enable_shared_from_this<TJSArrayWrapper> {
public:
    // A script array not yet in any script engine, from its JSON text.
    static std::shared_ptr<TJSArrayWrapper> FromJSON(std::string_view JSON);
    ~TJSArrayWrapper() override;
    TJSArrayWrapper(const TJSArrayWrapper&) = delete;
    TJSArrayWrapper& operator=(const TJSArrayWrapper&) = delete;

    std::string GetText() const override;
    // Whether the object is an array (has a length).
    bool IsArray() const { return FIsArray; }
    // The array's "length"; raises for an object that is no array.
    int Length() const;

private:
    friend struct TScriptBridge;
    friend class TScriptProcessor;
    TJSArrayWrapper() = default;

    TScriptProcessor* FProcessor = nullptr; // the processor whose engine holds it; null: FJSON
    std::uint32_t FSlot = 0;                // its slot there
    std::string FJSON;
    bool FIsArray = true;
};
