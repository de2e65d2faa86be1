#pragma once
// Locations: the scenes of the game. A location holds its game objects in drawing order, the
// animations that play over them, the scripts that give the scene its logic, the flow control
// that sequences speech and events, and the objects to find spread over item pages. It is a
// resource (".loc" documents in "loc"), and a saved game stores the same document, extended
// with the play state, for every location that changed.
//
// TBaseLocation holds what every location has; TLocation (ULocation.h) adds the game's
// interface; TLocationWithChars adds characters that blink and talk. Location classes with
// their own puzzle logic derive from these and register by class name
// (ULocationClassRegistry.h). Main thread only, except loading: a location may be loaded on a
// loader thread, and is used on the main thread from its activation on.

#include "UFlowServices.h"
#include "UGClassDesc.h"
#include "UGMath.h"
#include "UGResource.h"
#include "UGWindowHost.h"
#include "ULiveGameObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDrawHelper;
class TDynProperties;
class TFlowControl;
class TGameObject;
class TGameObjectCollection;
class TLocItemsDistribution;
class TLocationAnimation;
class TLocationAnimationCollection;

// Where an object under the mouse is.
enum TGameObjectDispositionType : std::uint8_t { godtNone, godtCursor, godtLocation, godtItems, godtTools };

class TBaseLocation : public TGResource,
                      public TGameObjectSource,
                      public TGameObjectDrawHooks,
                      public TFlowLocation {
    TG_CLONABLE_CLASS(TBaseLocation, TGResource)
    TG_CLASS_DESC()
    explicit TBaseLocation(TGObject* AOwner = nullptr);
    ~TBaseLocation() override;

    // --- The document ---------------------------------------------------------------------

    // Reads a "Location" element: the attributes, the scripts, the attributes list, the objects
    // (registered in GameObjectCollector, which must exist), the item pages and the flow of a
    // saved game. The animations are kept as elements and built on the first activation
    // (LoadAnimations) with Resources. An object whose picture, or an animation name, the
    // resources lack is a data error naming the document and line; the location still loads.
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    // The saved-game form (every element); the generic error for an unloaded location.
    TGPtr<TGXMLNode> SaveToXML() const override;
    // SavedGame false: the authored form, without the play state ("ActiveAnimations",
    // "ItemsDistribution", "FlowControl", "GoalStack", "ActiveEvents").
    TGPtr<TGXMLNode> SaveDocument(bool SavedGame) const;
    // For an unloaded location a copy of the form kept when it was unloaded; otherwise saves,
    // keeps a copy as that form and answers the result.
    virtual TGPtr<TGXMLNode> SafeSaveToXML();

    // --- Life cycle (the player and the game screen) -------------------------------------

    // Builds the animations if needed; "CurrentLocation = <ID>"; "OnLoad" the first time after
    // loading; VisitCount + 1; the objects' graphics; "OnActivate".
    virtual void Activate();
    // Releases the objects' graphics.
    virtual void Deactivate();
    // Evaluates "OnAfterFadeIn".
    virtual void AfterFadeIn();
    // Stops the animations, frees the templates and keeps only the saved form.
    virtual void Unload();
    bool GetUnloaded() const { return FUnloaded; }

    // --- Every frame ----------------------------------------------------------------------

    // Queues the idle state on the main channel.
    virtual void FillMainChannel();
    // Advances the playing animations (stopping those that reached their end), the objects, then
    // the flow (refilling an empty main channel before and after) and "OnUpdate" with
    // "UpdateInterval" set to Elapsed (milliseconds).
    virtual void Update(int Elapsed);
    // The objects and animations in drawing order, then what the flow draws over them.
    virtual void Draw();
    // Input the game screen routes into the location; the base does nothing with it.
    virtual void KeyDown(int Key) { (void)Key; }
    virtual void MouseDown(TGMouseButton Button) { (void)Button; }
    virtual void MouseUp(TGMouseButton Button) { (void)Button; }

    // Around the drawing of each object: the head of the main channel sees it.
    void BeforeObjectDraw(TBaseGameObject* Obj) override;
    void AfterObjectDraw(TBaseGameObject* Obj) override;
    // Picking: before and after an object is taken (ItemsLeft: the items of the current page still
    // to find), and when every object of a group has been taken. Location classes with puzzles act
    // on them. AfterObjectPick turns the item book to the next page when the current one is done,
    // then runs "OnAfterObjectPick" with Sender set to the object.
    virtual void BeforeObjectPick(const std::string& ID) { (void)ID; }
    virtual void AfterObjectPick(const std::string& ID, int ItemsLeft);
    virtual void GroupCollected(const std::string& GroupID) { (void)GroupID; }
    // The topmost visible object that takes the mouse and is hit at P (location pixels), with
    // godtLocation; null and godtNone when there is none.
    virtual TGameObject* GetObjectAt(TGFlatVector P, TGameObjectDispositionType& Disposition);

    // --- Animations -----------------------------------------------------------------------

    // Builds the templates (and the playing animations of a saved game) kept at loading; nothing
    // when built already.
    void LoadAnimations();
    // Nothing when an animation of that name plays; otherwise a copy of the template plays from
    // its start, its live channels taking their defaults from the objects. No template: the
    // generic error "Animation doesn't found: %s".
    TLocationAnimation* PlayAnimation(const std::string& Name);
    // Stops and frees it (its subscribers hear its destruction); nothing when it does not play.
    void StopAnimation(const std::string& Name);
    void StopAllAnimations();
    // The playing animation of that name; null when none plays.
    TLocationAnimation* FindActiveAnimation(std::string_view Name) const;
    int GetActiveAnimationCount() const { return int(FActiveAnimations.size()); }
    TLocationAnimation* GetActiveAnimation(int Index) const;
    // Rebuilds the drawing order from the playing animations (not while loading).
    void RefreshAnimations();
    // Whether RemoveGameObject is dropping an object's channels now.
    bool IsRemovingObject() const { return FRemovingObject > 0; }

    // --- Objects --------------------------------------------------------------------------

    void AddGameObject(TGameObject* Obj);
    void InsertGameObject(int Index, TGameObject* Obj);
    // Leaves the drawing order and every animation (playing and template) and the list.
    void RemoveGameObject(TGameObject* Obj);
    void BringToFront(TGameObject* Obj);
    void SendToBack(TGameObject* Obj);
    // The object's place in the drawing order by identifier (letter case ignored); -1 if none.
    int IndexOf(const std::string& ID) const;
    // For each object in order: "Sender = O.<ID>", then Script.
    void RunScriptForEachObject(const std::string& Script);

    // --- For the animations' live channels and the flow -----------------------------------

    TBaseGameObject* FindGameObject(std::string_view ID) override;
    std::string GetFlowLocationName() const override { return FID; }
    TGObject* PlayFlowAnimation(const std::string& Name) override;
    TGObject* FindFlowAnimation(const std::string& Name) override;
    std::string GetInteractionScript() const override { return OnInteractionScript; }
    void FlowKeyDown(int Key) override { KeyDown(Key); }
    void StopCharactersBlinking() override {}

    // --- Properties -----------------------------------------------------------------------

    const std::string& GetID() const { return FID; }
    void SetID(const std::string& Value) { FID = Value; }
    TGameObjectCollection* GetObjects() const { return FObjects; }
    TLocationAnimationCollection* GetAnimations() const { return FAnimations; }
    TFlowControl* GetFlowControl() const { return FFlowControl; }
    TDynProperties* GetDynProps() const { return FDynProps; }
    TLocItemsDistribution* GetItemsDistribution() const { return FItemsDistribution; }
    TDrawHelper* GetDrawHelper() const { return FDrawHelper; }
    int GetVisitCount() const { return FVisitCount; }
    void SetVisitCount(int Value) { FVisitCount = Value; }
    bool GetChanged() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }
    bool GetIsLoading() const { return FIsLoading; }
    bool GetLoaded() const { return FLoaded; }
    bool GetAnimationsLoaded() const { return FAnimationsLoaded; }
    // The attribute's value as text; empty when there is none.
    std::string Attr(const std::string& Name) const;

    std::string Name;
    std::string LocationClassName = "TLocation";
    std::string Script;
    std::string OnLoadScript;
    std::string OnActivateScript;
    std::string OnAfterFadeInScript;
    std::string OnUpdateScript;
    std::string OnAfterObjectPickScript;
    std::string OnInteractionScript;
    bool AniRefreshLocked = false;

protected:
    // The location's own attributes after the base's ("Location" attributes and children):
    // descendants read and write theirs here.
    virtual void LoadOwnXML(const TGXMLNode& XML) { (void)XML; }
    virtual void SaveOwnXML(TGXMLNode& XML, bool SavedGame) const { (void)XML, (void)SavedGame; }
    // Evaluates Script under the location's name and Event (nothing when blank or without a
    // script processor); a failure is reported and play goes on.
    void RunScript(const std::string& Script, std::string_view Event) const;
    // Objects of the location that are game objects (all of them, in drawing order).
    std::vector<TGameObject*> GameObjectsInOrder() const;

    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    struct TRemovingObject;
    void BuildAnimations();
    void StartActive(const std::string& Name, TLocationAnimation* Animation);
    void OnActiveAnimationDestroyed(TGObject* Sender);
    void ReportMissingResources(TGResourceLibrary* Resources, const TGXMLNode& XML) const;
    void CheckLoaded() const;
    // Published forms.
    void PlayAnimationFromScript(const std::string& Name) { PlayAnimation(Name); }
    std::string GetIDForScript() const { return FID; }

    std::string FID;
    std::vector<std::pair<std::string, TLocationAnimation*>> FActiveAnimations;
    TDrawHelper* FDrawHelper;
    bool FIsLoading = false;
    bool FLoaded = false;
    TGPtr<TGXMLNode> FAnimationsNode;
    TGPtr<TGXMLNode> FActiveAnimationsNode;
    bool FAnimationsLoaded = false;
    TGResourceLibrary* FLoadingResLib = nullptr;
    bool FChanged = false;
    TDynProperties* FDynProps;
    TGameObjectCollection* FObjects;
    TLocationAnimationCollection* FAnimations;
    TFlowControl* FFlowControl;
    int FVisitCount = 0;
    TLocItemsDistribution* FItemsDistribution;
    int FRemovingObject = 0;

protected:
    bool FUnloaded = false;
    TGPtr<TGXMLNode> FUnloadedXML;
};
