#pragma once
// Game objects: everything the player sees or clicks in a location or carries in the inventory
// (objects to find, hot spots, characters, doors, tools). An object has an identifier unique in
// the whole game, a rectangle with a rotation, a graphic drawn through its symbol, a mouse policy,
// the names of its behaviours, dynamic attributes for its scripts and, for objects to find, the
// item pages it may be listed on.
//
// Every game object is owned by the registry GameObjectCollector (UGameObjectCollection.h),
// whichever collection loaded it. Main thread only.

#include "UDynProperties.h"
#include "UGClassDesc.h"
#include "UGMath.h"
#include "UGObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TGGraphic;
class TGResource;
class TGSymbol;
class TGXMLNode;

// One alternative placement of an object; RandomizePosition picks among them.
struct TGameObjectPosition {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    float Angle = 0;
    TGColor Color = clWhite;
    friend bool operator==(const TGameObjectPosition& A, const TGameObjectPosition& B) = default;
};

class TGameObjectPositionList : public TGClonableObject {
    TG_CLONABLE_CLASS(TGameObjectPositionList, TGClonableObject)
    explicit TGameObjectPositionList(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}

    int GetCount() const { return int(FItems.size()); }
    // Index out of range: the generic error "Wrong position index" (here and in Change, Delete).
    const TGameObjectPosition& GetPosition(int Index) const;
    int Add(const TGameObjectPosition& Position);
    void Change(int Index, const TGameObjectPosition& Position);
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    void AssignTo(TGObject* Dest) const override;

private:
    void CheckIndex(int Index) const;
    std::vector<TGameObjectPosition> FItems;
};

class TBaseGameObject : public TGClonableObject {
    TG_CLONABLE_CLASS(TBaseGameObject, TGClonableObject)
    TG_CLASS_DESC()
    explicit TBaseGameObject(TGObject* AOwner = nullptr, std::string_view AID = {});
    ~TBaseGameObject() override;

    // Copies every field, the positions and the attributes; clears Dest's Changed mark.
    void AssignTo(TGObject* Dest) const override;

    // Reads an "Object" element; the position list is cleared first and Changed is cleared at the
    // end. A missing "ID", "Left", "Top", "Width" or "Height" is a data error naming the document
    // and line.
    virtual void LoadFromXML(const TGXMLNode& Node);
    // A new "Object" element with every attribute (defaults left out where the format allows) and
    // the children "GameObjectPosition" and "DynProperties".
    virtual TGPtr<TGXMLNode> SaveToXML() const;

    // Draws the symbol unless the object is invisible or drawn already this frame; sets Drawn.
    virtual void Draw();
    // Clears Drawn and advances the graphic by Interval milliseconds (by 0 when the object is
    // invisible but takes the mouse; not at all when it is invisible and does not).
    virtual void Update(float Interval);
    // Gives the symbol the current graphic unless it shows it already (placement, decompressed
    // images, the held animation time).
    virtual void CreateGfxInstance();
    // Remembers an animation's time and takes the graphic from the symbol.
    void ReleaseGfxInstance();

    // P in location coordinates. ExtentHit: the rectangle, rotated about its top-left corner by
    // Angle; otherwise the graphic decides (an object without graphic never hits).
    bool Hit(TGFlatVector P);
    // Width and Height become the graphic's extent (nothing without a graphic).
    void AdjustExtent();
    // Applies one of the alternative positions, chosen uniformly at random; nothing when there is
    // none.
    void RandomizePosition();
    // The first object named in HiddenBy (identifiers separated by commas, blanks around them
    // ignored) that is visible and has never been taken: what hides this one now. Identifiers
    // that name no registered object are skipped; null when nothing hides it.
    TBaseGameObject* GetCover() const;
    bool IsHidden() const { return GetCover() != nullptr; }
    // An animated graphic starts again from its beginning.
    void RestartAnimation();
    // The attribute's value as text; empty when there is no such attribute.
    std::string GetStrAttr(const std::string& Name) const;
    // Sets the attribute as text, adding it when absent.
    void SetStrAttr(const std::string& Name, const std::string& Value);
    // Whether the graphic, the cursor picture or the icon is Resource or refers to it.
    bool HasReferenceTo(const TGResource* Resource) const;

    // The graphic named by GfxURL in the application's resource library; null for an empty URL or
    // one that names no graphic (which is told to the debug output once per URL and object).
    TGGraphic* GetGfx() const;
    TGGraphic* GetIcon() const;
    TGGraphic* GetCursor() const;
    // The symbol, with its graphic instance made first if it has none.
    TGSymbol* GetSymbol();

    TDynProperties* GetAttrs() const { return FAttrs; }
    const std::string& GetID() const { return FID; }
    // Renames the object; a registered object is renamed in GameObjectCollector too (refused
    // there with the generic error when the new identifier is taken).
    void SetID(const std::string& Value);
    const std::string& GetGroupID() const { return FGroupID; }
    void SetGroupID(const std::string& Value) { FGroupID = Value; }
    virtual bool GetIsTool() const { return FIsTool; }
    virtual void SetIsTool(bool Value) { FIsTool = Value; }
    const std::string& GetLocationBehaviorName() const { return FLocationBehaviorName; }
    void SetLocationBehaviorName(const std::string& Value) { FLocationBehaviorName = Value; }
    const std::string& GetInventoryBehaviorName() const { return FInventoryBehaviorName; }
    void SetInventoryBehaviorName(const std::string& Value) { FInventoryBehaviorName = Value; }

    const TGRectFloat& GetRect() const { return FRect; }
    float GetLeft() const { return FRect.Left; }
    float GetTop() const { return FRect.Top; }
    float GetWidth() const { return FRect.Width(); }
    float GetHeight() const { return FRect.Height(); }
    // Left and Top move the rectangle keeping its size; Width and Height keep the top-left
    // corner. Each (and Angle) places the symbol again.
    void SetLeft(float Value);
    void SetTop(float Value);
    void SetWidth(float Value);
    void SetHeight(float Value);
    float GetAngle() const { return FAngle; }
    void SetAngle(float Value);
    // The axis-aligned bounds of the rotated rectangle (of the graphic's box where there is one).
    const TGRectFloat& GetBoundingRect() const { return FBoundingRect; }
    std::uint32_t GetColor() const { return FColor; }
    // Also tints the symbol.
    void SetColor(std::uint32_t Value);

    TGameObjectPositionList* GetPositions() const { return FPositions; }
    const std::string& GetGfxURL() const { return FGfxURL; }
    // Takes the graphic from the symbol; the next use makes the instance again.
    void SetGfxURL(const std::string& Value);
    const std::string& GetIconURL() const { return FIconURL; }
    void SetIconURL(const std::string& Value) { FIconURL = Value; }
    const std::string& GetTakenURL() const { return FTakenURL; }
    void SetTakenURL(const std::string& Value) { FTakenURL = Value; }
    const std::string& GetCursorURL() const { return FCursorURL; }
    void SetCursorURL(const std::string& Value) { FCursorURL = Value; }
    bool GetExtentHit() const { return FExtentHit; }
    void SetExtentHit(bool Value) { FExtentHit = Value; }
    int GetTakingCount() const { return FTakingCount; }
    void SetTakingCount(int Value) { FTakingCount = Value; }
    const std::string& GetHiddenBy() const { return FHiddenBy; }
    void SetHiddenBy(const std::string& Value) { FHiddenBy = Value; }
    bool GetVisible() const { return FVisible; }
    // Hiding an animated object keeps its animation's time.
    void SetVisible(bool Value);
    bool GetAllowMouse() const { return FAllowMouse; }
    void SetAllowMouse(bool Value) { FAllowMouse = Value; }
    bool GetFullCursor() const { return FFullCursor; }
    void SetFullCursor(bool Value) { FFullCursor = Value; }
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    const std::string& GetFlyingConfigName() const { return FFlyingConfigName; }
    void SetFlyingConfigName(const std::string& Value) { FFlyingConfigName = Value; }
    // Touched since loaded or last saved (see the collections' Items and ByID, and O.<ID>).
    bool GetChanged() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }

    // Drawn in the current frame (cleared by Update).
    bool Drawn = false;
    // Editor state, saved and loaded.
    bool LockedInEditor = false;
    // Handlers that location code may assign; the idle flow state calls them.
    std::function<void(TBaseGameObject* Sender, int Button)> OnMouseDown;
    std::function<void(TBaseGameObject* Sender, int Button)> OnMouseUp;

protected:
    // Writes the base attributes and children into Node (an "Object" element); TGameObject adds
    // its own attributes between them through SaveOwnAttributes.
    virtual void SaveOwnAttributes(TGXMLNode& Node) const { (void)Node; }
    // Places the symbol and recomputes BoundingRect after a change of rectangle or angle.
    void RefreshSymbolMatrix();

private:
    friend class TBaseGameObjectCollection; // renames
    void ReleaseSymbolGraphic();
    // What scripts read as Symbol (the symbol with its instance made).
    TGSymbol* GetPublishedSymbol() const { return const_cast<TBaseGameObject*>(this)->GetSymbol(); }

    TDynProperties* FAttrs;
    std::string FID;
    std::string FGroupID;
    bool FIsTool = false;
    std::string FLocationBehaviorName;
    std::string FInventoryBehaviorName;
    TGSymbol* FSymbol;
    TGRectFloat FRect;
    std::uint32_t FColor = 0xFFFFFFFFu;
    float FAngle = 0;
    TGameObjectPositionList* FPositions;
    std::string FGfxURL;
    std::string FIconURL;
    std::string FTakenURL;
    std::string FCursorURL;
    bool FExtentHit = false;
    TGRectFloat FBoundingRect;
    float FGfxElapsedTime = 0; // milliseconds
    int FTakingCount = 0;
    std::string FHiddenBy;
    bool FVisible = true;
    bool FAllowMouse = false;
    bool FFullCursor = false;
    std::string FCaption;
    std::string FFlyingConfigName;
    bool FChanged = false;
    // The graphic URL already reported missing, so that a missing picture is told once.
    mutable std::string FReportedMissingGfx;
};

class TGameObject : public TBaseGameObject {
    TG_CLONABLE_CLASS(TGameObject, TBaseGameObject)
    TG_CLASS_DESC()
    explicit TGameObject(TGObject* AOwner = nullptr, std::string_view AID = {});

    void AssignTo(TGObject* Dest) const override;
    // Adds "BackPackCursorURL", "PageMin", "PageMax", "PageSpace", "DenyHint", "HotSpot",
    // "PickingSfx", "UsingSfx"; reads (without saving) "AddToHintList" (true without "PageMax"
    // gives PageMax 99) and "Shuffle" (false gives PageMin 1).
    void LoadFromXML(const TGXMLNode& Node) override;

    bool GetHotSpot() const { return FHotSpot; }
    void SetHotSpot(bool Value) { FHotSpot = Value; }
    const std::string& GetBackPackCursorURL() const { return FBackPackCursorURL; }
    void SetBackPackCursorURL(const std::string& Value) { FBackPackCursorURL = Value; }
    const std::string& GetPickingSfxURL() const { return FPickingSfxURL; }
    void SetPickingSfxURL(const std::string& Value) { FPickingSfxURL = Value; }
    const std::string& GetUsingSfxURL() const { return FUsingSfxURL; }
    void SetUsingSfxURL(const std::string& Value) { FUsingSfxURL = Value; }
    // The first and last item page the object may be listed on; 0: no constraint (PageMax 0:
    // not on the list of objects to find at all).
    int GetPageMin() const { return FPageMin; }
    void SetPageMin(int Value) { FPageMin = Value; }
    int GetPageMax() const { return FPageMax; }
    void SetPageMax(int Value) { FPageMax = Value; }
    int GetPageSpace() const { return FPageSpace; }
    void SetPageSpace(int Value) { FPageSpace = Value; }
    bool GetDenyHint() const { return FDenyHint; }
    void SetDenyHint(bool Value) { FDenyHint = Value; }
    // PageMax > 0; writing true makes PageMax 99, false makes it 0.
    bool GetAddToHintList() const { return FPageMax > 0; }
    void SetAddToHintList(bool Value) { FPageMax = Value ? 99 : 0; }

    // A script and its flag used by the inventory behaviours.
    std::string ActScript;
    bool ActScriptAssigned = false;

protected:
    void SaveOwnAttributes(TGXMLNode& Node) const override;

private:
    bool FHotSpot = false;
    std::string FBackPackCursorURL;
    std::string FPickingSfxURL;
    std::string FUsingSfxURL;
    int FPageMin = 0;
    int FPageMax = 0;
    int FPageSpace = 1;
    bool FDenyHint = false;
};
