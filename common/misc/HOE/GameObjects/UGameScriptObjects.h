#pragma once
// The root object "O" of the game's scripts: game objects are reached there by identifier
// (O.<ID>), registered on first use from GameObjectCollector, and a name that no game object
// has gives the undefined game object (identifier "UndefinedObject"), so that a script never
// fails on a missing name.

#include "UObjectWrapper.h"

#include <string_view>

class TGameObject;

class TGameScriptObjects : public TScriptObjects {
    TG_CLASS(TGameScriptObjects, TScriptObjects)
    // The undefined object is a TGameObject of no owner, held by the root.
    explicit TGameScriptObjects(TScriptProcessor* AScriptProcessor = nullptr);

    // Registers the object of that identifier in GameObjectCollector, with its attributes.
    bool TryRegisterObject(std::string_view Name) override;
    TGameObject* GetUndefinedGameObject() const;

private:
    TGameScriptObjects(TScriptProcessor* AScriptProcessor, TGameObject* AUndefinedObject);

protected:
    // A script touching a game object marks it changed, so that it is saved.
    void ObjectTouched(TObjectWrapper* Wrapper) override;
};
