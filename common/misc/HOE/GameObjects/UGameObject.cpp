/*
 * Implements the alternative-position list, the base game object and the full game object.
 * LoadFromXML fills the fields, and SetGfxURL only drops the old graphic. The instance is made on
 * demand through GetSymbol and CreateGfxInstance, and every change of rectangle, angle or graphic
 * goes through RefreshSymbolMatrix, which places the symbol and recomputes the bounds. Each frame,
 * Update clears Drawn and Draw sets it, so an object is drawn at most once per Update. An
 * animation's time survives release and re-creation of the instance through FGfxElapsedTime, which
 * SaveToXML also writes back.
 */
#include "UGameObject.h"

#include "UGAnimation.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGRandom.h"
#include "UGResourceLibrary.h"
#include "UGSprite.h"
#include "UGSymbol.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UGameObjectCollection.h"

#include <algorithm>
#include <cmath>

namespace {

// The value used when a Color attribute is absent, and the one left out on save (the
// SetLongwordAttrDef calls), for objects and positions alike.
constexpr std::uint32_t DefaultColor = 0xFFFFFFFFu;

// The graphic of URL in the application's resource library; null for an empty URL, without a
// library, or when nothing of that name is a graphic.
TGGraphic* FindGraphic(const std::string& URL) {
    if (URL.empty() || !App || !App->GetResourceLibrary()) return nullptr;
    return dynamic_cast<TGGraphic*>(App->GetResourceLibrary()->GetResourceEx(URL, false));
}

// Rotates P about Center by Degrees. With y growing downwards a positive angle turns clockwise on
// screen: P (1,0), Center (0,0), 90 gives (0,1).
TGFlatVector Rotate(TGFlatVector P, TGFlatVector Center, float Degrees) {
    const double Radians = double(Degrees) * M_PI / 180.0;
    const double C = std::cos(Radians), S = std::sin(Radians);
    const double DX = P.X - Center.X, DY = P.Y - Center.Y;
    return {float(Center.X + DX * C - DY * S), float(Center.Y + DX * S + DY * C)};
}

// A scale that makes Extent fill Size; 0 for an empty extent, so that a zero-sized picture
// draws nothing instead of spreading infinities.
float FillScale(float Size, float Extent) {
    // Example: Size 200, Extent 100 gives 2. Extent 0, or a quotient that overflows or is NaN,
    // gives 0.
    return Extent != 0 && std::isfinite(Size / Extent) ? Size / Extent : 0.0f;
}

} // namespace

// --- Positions --------------------------------------------------------------------------------

void TGameObjectPositionList::CheckIndex(int Index) const {
    // Shared range check of GetPosition, Change and Delete; valid indices are 0 to GetCount() - 1.
    if (Index < 0 || Index >= GetCount()) throw Error("Wrong position index");
}

const TGameObjectPosition& TGameObjectPositionList::GetPosition(int Index) const {
    CheckIndex(Index);
    return FItems[std::size_t(Index)];
}

int TGameObjectPositionList::Add(const TGameObjectPosition& Position) {
    FItems.push_back(Position);
    // The new item is always last, so its index is the count minus one.
    return GetCount() - 1;
}

void TGameObjectPositionList::Change(int Index, const TGameObjectPosition& Position) {
    CheckIndex(Index);
    FItems[std::size_t(Index)] = Position;
}

void TGameObjectPositionList::Delete(int Index) {
    CheckIndex(Index);
    // Later positions move down by one, so indices kept past Index no longer name the same
    // position.
    FItems.erase(FItems.begin() + Index);
}

void TGameObjectPositionList::AssignTo(TGObject* Dest) const {
    // Replaces Dest's whole list, so nothing of Dest's old positions remains.
    AssignTarget<TGameObjectPositionList>(Dest)->FItems = FItems;
}

// --- TBaseGameObject ----------------------------------------------------------------------------

TBaseGameObject::TBaseGameObject(TGObject* AOwner, std::string_view AID)
    : TGClonableObject(AOwner), FAttrs(new TDynProperties(this)), FID(AID), FSymbol(new TGSymbol(this)),
      FPositions(new TGameObjectPositionList(this)) {
    // Goes through SetColor rather than the field so that the freshly made symbol is tinted from
    // the start.
    SetColor(DefaultColor);
}

TBaseGameObject::~TBaseGameObject() = default;

// Drawn and the reported-missing URL are not copied, and the bounding rectangle is recomputed at
// the end from the copied rectangle and angle.
void TBaseGameObject::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TBaseGameObject>(Dest);
    FAttrs->AssignTo(Target->FAttrs);
    Target->FID = FID;
    Target->FGroupID = FGroupID;
    Target->SetIsTool(GetIsTool());
    Target->FLocationBehaviorName = FLocationBehaviorName;
    Target->FInventoryBehaviorName = FInventoryBehaviorName;
    Target->FRect = FRect;
    Target->FAngle = FAngle;
    Target->SetColor(FColor);
    FPositions->AssignTo(Target->FPositions);
    // The setter releases Target's instance when the URL differs, so Target makes its own instance
    // on first use.
    Target->SetGfxURL(FGfxURL);
    Target->FIconURL = FIconURL;
    Target->FTakenURL = FTakenURL;
    Target->FCursorURL = FCursorURL;
    Target->FExtentHit = FExtentHit;
    Target->FGfxElapsedTime = FGfxElapsedTime;
    Target->FTakingCount = FTakingCount;
    Target->FHiddenBy = FHiddenBy;
    Target->FVisible = FVisible;
    Target->FAllowMouse = FAllowMouse;
    Target->FFullCursor = FFullCursor;
    Target->FCaption = FCaption;
    Target->FFlyingConfigName = FFlyingConfigName;
    Target->LockedInEditor = LockedInEditor;
    Target->OnMouseDown = OnMouseDown;
    Target->OnMouseUp = OnMouseUp;
    // Placement uses whatever graphic Target's symbol still holds; none after a changed URL, in
    // which case the plain rectangle gives the bounds.
    Target->RefreshSymbolMatrix();
    Target->FChanged = false;
}

void TBaseGameObject::LoadFromXML(const TGXMLNode& Node) {
    // Positions are cleared first so that loading into a used object does not append to its old
    // list.
    FPositions->Clear();
    FID = Node.GetStrAttr("ID");
    // A saved document cannot carry control characters, so an identifier holding one would come
    // back as another (or as a duplicate) after a save.
    if (std::any_of(FID.begin(), FID.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20; }))
        throw Error("Game object identifier holds a control character");
    FGroupID = Node.GetStrAttrDef("GroupID", "");
    FLocationBehaviorName = Node.GetStrAttrDef("LocationBehaviorName", "");
    FInventoryBehaviorName = Node.GetStrAttrDef("InventoryBehaviorName", "");
    // The setter takes the graphic from the symbol only when the URL changes; reloading the same
    // URL keeps the live instance.
    SetGfxURL(Node.GetStrAttrDef("GfxURL", ""));
    FIconURL = Node.GetStrAttrDef("IconURL", "");
    FTakenURL = Node.GetStrAttrDef("TakenURL", "");
    FCursorURL = Node.GetStrAttrDef("CursorURL", "");
    FFullCursor = Node.GetBoolAttrDef("FullCursor", false);
    const float Left = Node.GetFloatAttr("Left"), Top = Node.GetFloatAttr("Top");
    const float Width = Node.GetFloatAttr("Width"), Height = Node.GetFloatAttr("Height");
    // The document stores size, the rectangle stores the far corner: Left 10, Width 50 gives Right
    // 60.
    FRect = {Left, Top, Left + Width, Top + Height};
    FAngle = Node.GetFloatAttrDef("Angle", 0);
    SetColor(Node.GetLongwordAttrDef("Color", DefaultColor));
    FHiddenBy = Node.GetStrAttrDef("HiddenBy", "");
    FCaption = Node.GetStrAttrDef("Caption", "");
    FTakingCount = Node.GetIntAttrDef("TakingCount", 0);
    FVisible = Node.GetBoolAttrDef("Visible", true);
    SetIsTool(Node.GetBoolAttrDef("IsTool", false));
    FExtentHit = Node.GetBoolAttrDef("ExtentHit", false);
    FAllowMouse = Node.GetBoolAttrDef("AllowMouse", false);
    // Held until CreateGfxInstance hands it to an animation instance.
    FGfxElapsedTime = Node.GetFloatAttrDef("SavedElapsedTime", 0);
    LockedInEditor = Node.GetBoolAttrDef("LockedInEditor", false);
    // Each child is one position; its absent attributes become 0 and the default color.
    for (TGXMLNode* Child : Node.GetChilds("GameObjectPosition")) {
        TGameObjectPosition Position;
        Position.Left = Child->GetFloatAttrDef("Left", 0);
        Position.Top = Child->GetFloatAttrDef("Top", 0);
        Position.Width = Child->GetFloatAttrDef("Width", 0);
        Position.Height = Child->GetFloatAttrDef("Height", 0);
        Position.Angle = Child->GetFloatAttrDef("Angle", 0);
        Position.Color = Child->GetLongwordAttrDef("Color", DefaultColor);
        FPositions->Add(Position);
    }
    // A saved object brings its whole attribute list: the one of the data is replaced.
    if (TGXMLNode* Props = Node.FindChild("DynProperties")) {
        // Loaded into a temporary and then assigned, so the object's attributes become exactly the
        // saved ones. Without a DynProperties child they are left as they were.
        TDynProperties Loaded;
        Loaded.LoadFromXML(*Props);
        Loaded.AssignTo(FAttrs);
    }
    // Uses the symbol's current graphic, so the bounds follow the rectangle alone until an
    // instance is made.
    RefreshSymbolMatrix();
    FChanged = false;
}

TGPtr<TGXMLNode> TBaseGameObject::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("Object"));
    Node->SetStrAttr("ID", FID);
    Node->SetStrAttrDef("GroupID", "", FGroupID);
    Node->SetStrAttrDef("LocationBehaviorName", "", FLocationBehaviorName);
    Node->SetStrAttrDef("InventoryBehaviorName", "", FInventoryBehaviorName);
    Node->SetStrAttrDef("GfxURL", "", FGfxURL);
    // A tool is shown in the tools panel by its icon: without one, its picture serves.
    const std::string& Icon = GetIsTool() && FIconURL.empty() ? FGfxURL : FIconURL;
    Node->SetStrAttrDef("IconURL", "", Icon);
    Node->SetStrAttrDef("TakenURL", "", FTakenURL);
    Node->SetStrAttrDef("CursorURL", "", FCursorURL);
    Node->SetBoolAttrDef("FullCursor", false, FFullCursor);
    Node->SetFloatAttr("Left", FRect.Left);
    Node->SetFloatAttr("Top", FRect.Top);
    Node->SetFloatAttr("Width", FRect.Width());
    Node->SetFloatAttr("Height", FRect.Height());
    Node->SetFloatAttrDef("Angle", 0, FAngle);
    Node->SetLongwordAttrDef("Color", DefaultColor, FColor);
    Node->SetStrAttrDef("HiddenBy", "", FHiddenBy);
    Node->SetStrAttrDef("Caption", "", FCaption);
    // These four are written even at their defaults, while the other attributes are left out when
    // equal to theirs.
    Node->SetIntAttr("TakingCount", FTakingCount);
    Node->SetBoolAttr("Visible", FVisible);
    Node->SetBoolAttrDef("IsTool", false, GetIsTool());
    Node->SetBoolAttr("ExtentHit", FExtentHit);
    Node->SetBoolAttr("AllowMouse", FAllowMouse);
    // The elapsed time comes from the live animation when there is an instance; a non-animated
    // instance saves 0. Without an instance the held time is saved, but only when a graphic URL is
    // set.
    float Elapsed = 0;
    if (TGGraphic* Instance = FSymbol->GetInstance()) {
        if (auto* Animation = dynamic_cast<TGAnimation*>(Instance))
            Elapsed = float(Animation->GetElapsedTime());
    } else if (!FGfxURL.empty()) {
        Elapsed = FGfxElapsedTime;
    }
    Node->SetFloatAttrDef("SavedElapsedTime", 0, Elapsed);
    // Subclass attributes land after the base attributes and before the position children.
    SaveOwnAttributes(*Node);
    for (int I = 0; I < FPositions->GetCount(); ++I) {
        const TGameObjectPosition& Position = FPositions->GetPosition(I);
        TGXMLNode* Child = Node->AddChild("GameObjectPosition");
        Child->SetFloatAttrDef("Left", 0, Position.Left);
        Child->SetFloatAttrDef("Top", 0, Position.Top);
        Child->SetFloatAttrDef("Width", 0, Position.Width);
        Child->SetFloatAttrDef("Height", 0, Position.Height);
        Child->SetFloatAttrDef("Angle", 0, Position.Angle);
        Child->SetLongwordAttrDef("Color", DefaultColor, Position.Color);
    }
    // Attributes follow the positions as the last child.
    Node->AddNode(FAttrs->SaveToXML());
    Node->SetBoolAttrDef("LockedInEditor", false, LockedInEditor);
    return Node;
}

void TBaseGameObject::Draw() {
    // Repeated calls within one frame do nothing until Update clears Drawn; GetSymbol may make the
    // instance here.
    if (Drawn || !FVisible) return;
    GetSymbol()->Draw();
    Drawn = true;
}

void TBaseGameObject::Update(float Interval) {
    // Interval arrives in milliseconds and the symbol takes seconds: 16 ms becomes 0.016.
    Drawn = false;
    if (FVisible)
        GetSymbol()->Update(Interval / 1000.0f);
    else if (FAllowMouse)
        GetSymbol()->Update(0);
}

void TBaseGameObject::CreateGfxInstance() {
    TGGraphic* Gfx = GetGfx();
    // Leaves early when the symbol already shows this graphic and has an instance, or when both
    // graphics are null. The same graphic without an instance is set again.
    if (FSymbol->GetGraphic() == Gfx && (FSymbol->GetInstance() || !Gfx)) return;
    FSymbol->SetGraphic(Gfx);
    // Placement must follow SetGraphic, since the scale comes from the new graphic's size.
    RefreshSymbolMatrix();
    if (!Gfx) return;
    DecompressGfxRecursive(FSymbol->GetInstance());
    // Only a positive held time is applied, so a fresh animation starts from zero.
    if (auto* Animation = dynamic_cast<TGAnimation*>(FSymbol->GetInstance());
        Animation && FGfxElapsedTime > 0)
        Animation->SetElapsedTime(std::int32_t(FGfxElapsedTime));
    // Reached only with a graphic, so without one the held time waits for a later call; with one
    // it is applied once and then dropped.
    FGfxElapsedTime = 0;
}

void TBaseGameObject::ReleaseGfxInstance() {
    // Only an animation leaves its time; for any other instance the held value stays as it was.
    if (auto* Animation = dynamic_cast<TGAnimation*>(FSymbol->GetInstance()))
        FGfxElapsedTime = float(Animation->GetElapsedTime());
    ReleaseSymbolGraphic();
}

void TBaseGameObject::ReleaseSymbolGraphic() {
    FSymbol->SetGraphic(nullptr);
}

bool TBaseGameObject::Hit(TGFlatVector P) {
    if (FExtentHit) {
        const TGFlatVector Corner{FRect.Left, FRect.Top};
        // Undoes the rectangle's rotation so that the plain axis-aligned test can decide.
        // Rectangle (0,0,100,20) at angle 90: the point (-10,50) comes back as (50,10), which is
        // inside.
        const TGFlatVector Local = FAngle != 0 ? Rotate(P, Corner, -FAngle) : P;
        return FRect.Hit(Local);
    }
    // The symbol tests at depth 0; GetSymbol makes the instance first if needed.
    return GetSymbol()->Hit(TGVector{P.X, P.Y, 0});
}

void TBaseGameObject::AdjustExtent() {
    TGGraphic* Gfx = GetGfx();
    if (!Gfx) return;
    // The top-left corner stays: a 64 by 32 graphic at (10,20) gives (10,20,74,52), so the fill
    // scale becomes 1.
    FRect.Right = FRect.Left + Gfx->GetWidth();
    FRect.Bottom = FRect.Top + Gfx->GetHeight();
    RefreshSymbolMatrix();
}

void TBaseGameObject::RandomizePosition() {
    if (FPositions->GetCount() == 0) return;
    const TGameObjectPosition& Position = FPositions->GetPosition(Random(FPositions->GetCount()));
    // Position sizes become far corners, as in LoadFromXML.
    FRect = {Position.Left, Position.Top, Position.Left + Position.Width, Position.Top + Position.Height};
    FAngle = Position.Angle;
    SetColor(Position.Color);
    RefreshSymbolMatrix();
}

TBaseGameObject* TBaseGameObject::GetCover() const {
    if (FHiddenBy.empty() || !GameObjectCollector) return nullptr;
    // Each piece is taken by value so it can be trimmed in place.
    for (std::string ID : SplitString(FHiddenBy, ",")) {
        // Only spaces are trimmed. An all-space piece becomes empty here (find_first_not_of yields
        // npos), and the next line then erases from 0, which changes nothing.
        ID.erase(0, ID.find_first_not_of(' '));
        ID.erase(ID.find_last_not_of(' ') + 1);
        if (ID.empty()) continue;
        TBaseGameObject* Cover = GameObjectCollector->GetByIDReadOnly(ID);
        // Invisible or already-taken covers are passed over, so the order in HiddenBy decides
        // which cover is reported.
        if (Cover && Cover->GetVisible() && Cover->GetTakingCount() == 0) return Cover;
    }
    return nullptr;
}

void TBaseGameObject::RestartAnimation() {
    if (auto* Animation = dynamic_cast<TGAnimation*>(GetSymbol()->GetInstance()))
        Animation->SetElapsedTime(0);
}

std::string TBaseGameObject::GetStrAttr(const std::string& Name) const {
    const int Index = FAttrs->FindProp(Name);
    // An absent attribute and an empty one both read as an empty string.
    return Index < 0 ? std::string() : FAttrs->GetPropByIndex(Index).AsString();
}

// The value is always stored as a string variant, replacing whatever type the attribute had.
void TBaseGameObject::SetStrAttr(const std::string& Name, const std::string& Value) {
    const int Index = FAttrs->FindProp(Name);
    if (Index < 0)
        FAttrs->AddProperty(Name, TGOleVariant::String(Value));
    else
        FAttrs->SetPropByIndex(Index, TGOleVariant::String(Value));
}

bool TBaseGameObject::HasReferenceTo(const TGResource* Resource) const {
    if (!Resource) return false;
    // Looks each graphic up by URL on every call, and skips the URLs that find nothing.
    for (TGGraphic* Graphic : {GetGfx(), GetCursor(), GetIcon()}) {
        if (!Graphic) continue;
        if (Graphic == Resource) return true;
        // Deeper references are asked only of graphics that are resources too.
        if (auto* Res = dynamic_cast<TGResource*>(Graphic); Res && Res->HasReferenceTo(Resource)) return true;
    }
    return false;
}

TGGraphic* TBaseGameObject::GetGfx() const {
    TGGraphic* Gfx = FindGraphic(FGfxURL);
    // Reports only when the URL differs from the last one reported, so switching between missing
    // URLs A, B, A logs three times.
    if (!Gfx && !FGfxURL.empty() && FReportedMissingGfx != FGfxURL) {
        FReportedMissingGfx = FGfxURL;
        ODS("Not found Gfx: " + FGfxURL + " >>>> in object " + FID);
    }
    return Gfx;
}

TGGraphic* TBaseGameObject::GetIcon() const {
    return FindGraphic(FIconURL);
}

TGGraphic* TBaseGameObject::GetCursor() const {
    return FindGraphic(FCursorURL);
}

TGSymbol* TBaseGameObject::GetSymbol() {
    // When the graphic cannot be found no instance appears, so each call looks it up again.
    if (!FSymbol->GetInstance()) CreateGfxInstance();
    return FSymbol;
}

void TBaseGameObject::SetID(const std::string& Value) {
    if (Value == FID) return;
    // A registered object is renamed by the registry, which checks the new identifier. An
    // unregistered one changes FID with no check.
    if (GameObjectCollector && GameObjectCollector->IndexOf(this) >= 0)
        GameObjectCollector->ChangeID(this, Value);
    else
        FID = Value;
}

void TBaseGameObject::SetLeft(float Value) {
    // The width is taken before the move, so the size survives.
    const float Width = FRect.Width();
    FRect.Left = Value;
    FRect.Right = Value + Width;
    RefreshSymbolMatrix();
}

void TBaseGameObject::SetTop(float Value) {
    const float Height = FRect.Height();
    FRect.Top = Value;
    FRect.Bottom = Value + Height;
    RefreshSymbolMatrix();
}

void TBaseGameObject::SetWidth(float Value) {
    FRect.Right = FRect.Left + Value;
    RefreshSymbolMatrix();
}

void TBaseGameObject::SetHeight(float Value) {
    FRect.Bottom = FRect.Top + Value;
    RefreshSymbolMatrix();
}

void TBaseGameObject::SetAngle(float Value) {
    FAngle = Value;
    RefreshSymbolMatrix();
}

void TBaseGameObject::SetColor(std::uint32_t Value) {
    FColor = Value;
    FSymbol->SetColor(TGColor(Value));
}

void TBaseGameObject::SetGfxURL(const std::string& Value) {
    // An unchanged URL keeps the instance and its animation time.
    if (Value == FGfxURL) return;
    FGfxURL = Value;
    // Unlike ReleaseGfxInstance, this does not keep the animation's time.
    ReleaseSymbolGraphic();
}

void TBaseGameObject::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    // Only an animated instance is rebuilt; hiding any other object just clears the flag.
    if (!Value && dynamic_cast<TGAnimation*>(FSymbol->GetInstance())) {
        // A fresh symbol drops whatever the old one still shows (particles, effects), while the
        // animation keeps its time through the release.
        ReleaseGfxInstance();
        // The new symbol is in place before the old one is freed.
        TGSymbol* Old = std::exchange(FSymbol, new TGSymbol(this));
        // A fresh symbol has no tint of its own; placement comes from CreateGfxInstance.
        FSymbol->SetColor(TGColor(FColor));
        TGObject::Free(Old);
        // The fresh symbol has no graphic, so the instance is always made here, and it gets back
        // the time held by ReleaseGfxInstance.
        CreateGfxInstance();
    }
}

void TBaseGameObject::RefreshSymbolMatrix() {
    TGFlatVector Corners[4];
    const TGFlatVector TopLeft{FRect.Left, FRect.Top};
    // The symbol's graphic rather than GetGfx, so no lookup happens and an object without an
    // instance gets plain-rectangle bounds.
    TGGraphic* Gfx = FSymbol->GetGraphic();
    if (Gfx) {
        // The graphic is stretched to fill the rectangle: a rectangle 200 wide over a graphic 100
        // wide gives scale 2.
        const float ScaleX = FillScale(FRect.Width(), Gfx->GetWidth());
        const float ScaleY = FillScale(FRect.Height(), Gfx->GetHeight());
        FSymbol->SetTransform(FRect.Left, FRect.Top, 0, 0, FAngle, ScaleX, ScaleY);
        // The graphic's own box (origin plus extent) is carried through the symbol's matrix into
        // location coordinates.
        const TGVector O = Gfx->GetOrigin(), E = Gfx->GetExtent();
        const TGVector Box[4] = {
            {O.X, O.Y, 0}, {O.X + E.X, O.Y, 0}, {O.X + E.X, O.Y + E.Y, 0}, {O.X, O.Y + E.Y, 0}};
        for (int I = 0; I < 4; ++I) {
            const TGVector P = VecTransform(Box[I], FSymbol->GetMatrix());
            Corners[I] = {P.X, P.Y};
        }
    } else {
        const TGFlatVector Box[4] = {
            TopLeft, {FRect.Right, FRect.Top}, {FRect.Right, FRect.Bottom}, {FRect.Left, FRect.Bottom}};
        for (int I = 0; I < 4; ++I)
            Corners[I] = FAngle != 0 ? Rotate(Box[I], TopLeft, FAngle) : Box[I];
    }
    // Starts from the first corner so that the min and max run over real points only.
    FBoundingRect = {Corners[0].X, Corners[0].Y, Corners[0].X, Corners[0].Y};
    for (const TGFlatVector& C : Corners) {
        FBoundingRect.Left = std::min(FBoundingRect.Left, C.X);
        FBoundingRect.Top = std::min(FBoundingRect.Top, C.Y);
        FBoundingRect.Right = std::max(FBoundingRect.Right, C.X);
        FBoundingRect.Bottom = std::max(FBoundingRect.Bottom, C.Y);
    }
}

// --- TGameObject ----------------------------------------------------------------------------------

TGameObject::TGameObject(TGObject* AOwner, std::string_view AID) : TBaseGameObject(AOwner, AID) {}

void TGameObject::AssignTo(TGObject* Dest) const {
    // Own fields first; the base copy then ends by clearing Changed for both parts.
    auto* Target = AssignTarget<TGameObject>(Dest);
    Target->FHotSpot = FHotSpot;
    Target->FBackPackCursorURL = FBackPackCursorURL;
    Target->FPickingSfxURL = FPickingSfxURL;
    Target->FUsingSfxURL = FUsingSfxURL;
    Target->FPageMin = FPageMin;
    Target->FPageMax = FPageMax;
    Target->FPageSpace = FPageSpace;
    Target->FDenyHint = FDenyHint;
    Target->ActScript = ActScript;
    Target->ActScriptAssigned = ActScriptAssigned;
    TBaseGameObject::AssignTo(Dest);
}

void TGameObject::LoadFromXML(const TGXMLNode& Node) {
    // The base reads first, so the shorthands below can override its values.
    TBaseGameObject::LoadFromXML(Node);
    FBackPackCursorURL = Node.GetStrAttrDef("BackPackCursorURL", "");
    FPageMin = Node.GetIntAttrDef("PageMin", 0);
    FPageMax = Node.GetIntAttrDef("PageMax", 0);
    FPageSpace = Node.GetIntAttrDef("PageSpace", 1);
    FDenyHint = Node.GetBoolAttrDef("DenyHint", false);
    FHotSpot = Node.GetBoolAttrDef("HotSpot", false);
    FPickingSfxURL = Node.GetStrAttrDef("PickingSfx", "");
    FUsingSfxURL = Node.GetStrAttrDef("UsingSfx", "");
    // Shorthands of the data that are not saved back: the saved form has the page range itself.
    if (Node.GetBoolAttrDef("AddToHintList", false) && !Node.HasAttr("PageMax")) FPageMax = 99;
    // Applies even over an explicit PageMin.
    if (!Node.GetBoolAttrDef("Shuffle", true)) FPageMin = 1;
    // Cleared again after this class's own fields are set.
    SetChanged(false);
}

// All eight are left out at their defaults, and the load-only shorthands are never written.
void TGameObject::SaveOwnAttributes(TGXMLNode& Node) const {
    Node.SetStrAttrDef("BackPackCursorURL", "", FBackPackCursorURL);
    Node.SetIntAttrDef("PageMin", 0, FPageMin);
    Node.SetIntAttrDef("PageMax", 0, FPageMax);
    Node.SetIntAttrDef("PageSpace", 1, FPageSpace);
    Node.SetBoolAttrDef("DenyHint", false, FDenyHint);
    Node.SetBoolAttrDef("HotSpot", false, FHotSpot);
    Node.SetStrAttrDef("PickingSfx", "", FPickingSfxURL);
    Node.SetStrAttrDef("UsingSfx", "", FUsingSfxURL);
}

// --- Published members --------------------------------------------------------------------------

TG_DEFINE_CLASS_DESC(
    TBaseGameObject,
    B.Property("Attrs", &TBaseGameObject::GetAttrs)
        .Property("ID", &TBaseGameObject::GetID, &TBaseGameObject::SetID)
        .Property("GroupID", &TBaseGameObject::GetGroupID, &TBaseGameObject::SetGroupID)
        .Property("IsTool", &TBaseGameObject::GetIsTool, &TBaseGameObject::SetIsTool)
        .Property("LocationBehaviorName", &TBaseGameObject::GetLocationBehaviorName,
                  &TBaseGameObject::SetLocationBehaviorName)
        .Property("InventoryBehaviorName", &TBaseGameObject::GetInventoryBehaviorName,
                  &TBaseGameObject::SetInventoryBehaviorName)
        .Property("Symbol", &TBaseGameObject::GetPublishedSymbol)
        .Property("Left", &TBaseGameObject::GetLeft, &TBaseGameObject::SetLeft)
        .Property("Top", &TBaseGameObject::GetTop, &TBaseGameObject::SetTop)
        .Property("Width", &TBaseGameObject::GetWidth, &TBaseGameObject::SetWidth)
        .Property("Height", &TBaseGameObject::GetHeight, &TBaseGameObject::SetHeight)
        .Property("Color", &TBaseGameObject::GetColor, &TBaseGameObject::SetColor)
        .Property("Angle", &TBaseGameObject::GetAngle, &TBaseGameObject::SetAngle)
        .Property("Positions", &TBaseGameObject::GetPositions)
        .Property("GfxURL", &TBaseGameObject::GetGfxURL, &TBaseGameObject::SetGfxURL)
        .Property("IconURL", &TBaseGameObject::GetIconURL, &TBaseGameObject::SetIconURL)
        .Property("TakenURL", &TBaseGameObject::GetTakenURL, &TBaseGameObject::SetTakenURL)
        .Property("CursorURL", &TBaseGameObject::GetCursorURL, &TBaseGameObject::SetCursorURL)
        .Property("ExtentHit", &TBaseGameObject::GetExtentHit, &TBaseGameObject::SetExtentHit)
        .Property("TakingCount", &TBaseGameObject::GetTakingCount, &TBaseGameObject::SetTakingCount)
        .Property("HiddenBy", &TBaseGameObject::GetHiddenBy, &TBaseGameObject::SetHiddenBy)
        .Property("Visible", &TBaseGameObject::GetVisible, &TBaseGameObject::SetVisible)
        .Property("AllowMouse", &TBaseGameObject::GetAllowMouse, &TBaseGameObject::SetAllowMouse)
        .Property("FullCursor", &TBaseGameObject::GetFullCursor, &TBaseGameObject::SetFullCursor)
        .Property("Caption", &TBaseGameObject::GetCaption, &TBaseGameObject::SetCaption)
        .Property("FlyingConfigName", &TBaseGameObject::GetFlyingConfigName,
                  &TBaseGameObject::SetFlyingConfigName)
        .Property("Changed", &TBaseGameObject::GetChanged, &TBaseGameObject::SetChanged)
        .Method("AdjustExtent", &TBaseGameObject::AdjustExtent)
        .Method("RandomizePosition", &TBaseGameObject::RandomizePosition)
        .Method("IsHidden", &TBaseGameObject::IsHidden)
        .Method("RestartAnimation", &TBaseGameObject::RestartAnimation)
        .Method("GetStrAttr", &TBaseGameObject::GetStrAttr)
        .Method("SetStrAttr", &TBaseGameObject::SetStrAttr))

TG_DEFINE_CLASS_DESC(
    TGameObject,
    B.Property("HotSpot", &TGameObject::GetHotSpot, &TGameObject::SetHotSpot)
        .Property("BackPackCursorURL", &TGameObject::GetBackPackCursorURL, &TGameObject::SetBackPackCursorURL)
        .Property("PickingSfxURL", &TGameObject::GetPickingSfxURL, &TGameObject::SetPickingSfxURL)
        .Property("UsingSfxURL", &TGameObject::GetUsingSfxURL, &TGameObject::SetUsingSfxURL)
        .Property("PageMin", &TGameObject::GetPageMin, &TGameObject::SetPageMin)
        .Property("PageMax", &TGameObject::GetPageMax, &TGameObject::SetPageMax)
        .Property("PageSpace", &TGameObject::GetPageSpace, &TGameObject::SetPageSpace)
        .Property("DenyHint", &TGameObject::GetDenyHint, &TGameObject::SetDenyHint)
        .Property("AddToHintList", &TGameObject::GetAddToHintList, &TGameObject::SetAddToHintList))
