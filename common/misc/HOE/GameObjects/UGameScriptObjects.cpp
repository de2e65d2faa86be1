/*
 * Resolves the names scripts use to game objects of GameObjectCollector, registering each one with
 * its attributes on first lookup, and marks game objects that scripts touch as changed so they are
 * saved.
 */
#include "UGameScriptObjects.h"

#include "UGameObjectCollection.h"

namespace {
TGameObject* MakeUndefinedObject() {
    return new TGameObject(nullptr, "UndefinedObject");
}
} // namespace

TGameScriptObjects::TGameScriptObjects(TScriptProcessor* AScriptProcessor)
    : TGameScriptObjects(AScriptProcessor, MakeUndefinedObject()) {}

// The one undefined object serves both as the fallback and as the source of the fallback's
// attributes.
TGameScriptObjects::TGameScriptObjects(TScriptProcessor* AScriptProcessor, TGameObject* AUndefinedObject)
    : TScriptObjects(AScriptProcessor, AUndefinedObject, AUndefinedObject->GetAttrs()) {}

bool TGameScriptObjects::TryRegisterObject(std::string_view Name) {
    if (!GameObjectCollector) return false;
    TGameObject* Obj = GameObjectCollector->GetByIDReadOnly(Name);
    if (!Obj) return false;
    // Registered under the object's own identifier: "door" finds "Door" and registers "Door"; the
    // read-only lookup leaves the object unmarked.
    AddObject(Obj->GetID(), Obj, Obj->GetAttrs());
    return true;
}

TGameObject* TGameScriptObjects::GetUndefinedGameObject() const {
    return static_cast<TGameObject*>(GetUndefinedObject());
}

void TGameScriptObjects::ObjectTouched(TObjectWrapper* Wrapper) {
    if (auto* Obj = dynamic_cast<TBaseGameObject*>(Wrapper ? Wrapper->GetRefObject() : nullptr))
        Obj->SetChanged(true);
}
