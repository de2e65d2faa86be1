/*
 * Implements the channel that drives one game object from an animation: the constructor creates
 * the keyed sequences, GetGameObject resolves and caches the object by identifier, and Update
 * samples the sequences at the elapsed time and writes size, position, angle, visibility, mouse
 * flag, colour and picture into the object. TakeDefaultsFromObject copies the object's state into
 * the defaults so that unkeyed sequences leave it unchanged, and LoadFromXML, SaveToXML and
 * AssignTo carry the identifier and the defaults. SetCachedGameObject moves a destroy subscription
 * along with the cache, so a freed object clears the pointer.
 */
#include "ULiveGameObject.h"

#include "UGGraphic.h"
#include "UGNumbers.h"
#include "UGameObjectCollection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A default read from a document: NaN or an infinity would spread into the object's rectangle,
// so such a value leaves the default it replaces.
float FiniteAttr(const TGXMLNode& Node, const char* Name, float Default) {
    // An absent attribute gives Default through GetFloatAttrDef; a present non-finite value is
    // replaced by the same Default.
    const float Value = Node.GetFloatAttrDef(Name, Default);
    return std::isfinite(Value) ? Value : Default;
}

float RealDef(const TGVarSeq* Seq) {
    return Seq->GetDefValue().AsSingle();
}

// Registered when the program starts, before any loader thread reads the registry.
const bool Registered = (TLiveGameObject::Register(), true);

} // namespace

void DrawGameObjectWithHooks(TGObject* Context, TBaseGameObject* Obj) {
    if (!Obj) return;
    TGameObjectDrawHooks* Hooks = FindOnOwnerChain<TGameObjectDrawHooks>(Context);
    if (Hooks) Hooks->BeforeObjectDraw(Obj);
    try {
        Obj->Draw();
    } catch (...) {
        // The after hook runs before the rethrow, so the hooks stay paired even when Draw raises.
        if (Hooks) Hooks->AfterObjectDraw(Obj);
        throw;
    }
    if (Hooks) Hooks->AfterObjectDraw(Obj);
}

TLiveGameObject::TLiveGameObject(TGObject* AOwner) : TGChannel(AOwner) {
    (void)Registered;
    // Each smooth flag is created before the envelopes that take it: SmoothMove steers X, Y and
    // both pivots, SmoothRotation steers Angle, and SmoothSizing steers Width and Height, while
    // Alpha gets none.
    SetVar(FSmoothMove, new TGBoolSeq("SmoothMove", false, this));
    SetVar(FX, new TGRealEnv("X", 0, FSmoothMove, false, this));
    SetVar(FY, new TGRealEnv("Y", 0, FSmoothMove, false, this));
    SetVar(FPivotX, new TGRealEnv("PivotX", 0.5f, FSmoothMove, false, this));
    SetVar(FPivotY, new TGRealEnv("PivotY", 0.5f, FSmoothMove, false, this));
    SetVar(FSmoothRotation, new TGBoolSeq("SmoothRotation", false, this));
    SetVar(FAngle, new TGRealEnv("Angle", 0, FSmoothRotation, false, this));
    SetVar(FSmoothSizing, new TGBoolSeq("SmoothSizing", false, this));
    SetVar(FWidth, new TGRealEnv("Width", 0, FSmoothSizing, false, this));
    SetVar(FHeight, new TGRealEnv("Height", 0, FSmoothSizing, false, this));
    SetVar(FVisibleSeq, new TGBoolSeq("Visible", true, this));
    SetVar(FAllowMouse, new TGBoolSeq("AllowMouse", true, this));
    SetVar(FGfxURL, new TGStringSeq("GfxURL", "", this));
    SetVar(FAlpha, new TGRealEnv("Alpha", 1, nullptr, false, this));
    SetVar(FColor, new TGColorEnv("Color", this));
    // White with no alpha bits, which GetColor masks off anyway.
    FColor->SetDefValue(TGVariant(std::uint32_t(0xFFFFFF)));
}

TLiveGameObject::~TLiveGameObject() {
    // Drops the destroy subscription on the cached object before the channel goes.
    SetCachedGameObject(nullptr);
}

void TLiveGameObject::Register() {
    RegisterClass(StaticClassName(),
                  [](TGObject* AOwner) -> TGChannel* { return new TLiveGameObject(AOwner); });
}

// --- The object --------------------------------------------------------------------------------

void TLiveGameObject::SetGameObjectId(std::string_view Value) {
    // Exact comparison: "door" to "Door" counts as a change and forgets the cached object.
    if (FGameObjectId == Value) return;
    FGameObjectId = Value;
    ForgetGameObject();
}

void TLiveGameObject::ForgetGameObject() {
    SetCachedGameObject(nullptr);
}

void TLiveGameObject::SetCachedGameObject(TBaseGameObject* Obj) {
    // The same object leaves the subscription as it is.
    if (Obj == FGameObject) return;
    // The subscription lets a freed object clear the cache instead of leaving it dangling.
    if (FGameObject) UnSubscribe(FGameObject);
    FGameObject = Obj;
    if (FGameObject)
        Subscribe(FGameObject, &TGObject::NotifyDestroy, this, &TLiveGameObject::OnGameObjectDestroyed);
}

void TLiveGameObject::OnGameObjectDestroyed(TGObject* Sender) {
    // Checked against the cache in case the notice concerns an object no longer cached.
    if (Sender == FGameObject) FGameObject = nullptr;
}

TBaseGameObject* TLiveGameObject::GetGameObject() {
    // A cached object or an empty identifier returns at once, so a miss stays null and is looked
    // up again on every call.
    if (FGameObject || FGameObjectId.empty()) return FGameObject;
    TBaseGameObject* Found = nullptr;
    if (TGameObjectSource* Source = FindOnOwnerChain<TGameObjectSource>(GetOwner()))
        Found = Source->FindGameObject(FGameObjectId);
    // The registry is asked only when no source is on the owner chain or the source has no such
    // object; its typed GetByID marks the object changed and raises when it is not a TGameObject.
    if (!Found && GameObjectCollector) Found = GameObjectCollector->GetByID(FGameObjectId);
    SetCachedGameObject(Found);
    return FGameObject;
}

bool TLiveGameObject::GetActive() const {
    // Visible, AllowMouse and the smooth flags are left out, so keys on them alone never make
    // Update touch the object.
    for (const TGVarSeq* Seq : {static_cast<const TGVarSeq*>(FX), static_cast<const TGVarSeq*>(FY),
                                static_cast<const TGVarSeq*>(FAngle), static_cast<const TGVarSeq*>(FGfxURL),
                                static_cast<const TGVarSeq*>(FWidth), static_cast<const TGVarSeq*>(FHeight),
                                static_cast<const TGVarSeq*>(FPivotX), static_cast<const TGVarSeq*>(FPivotY),
                                static_cast<const TGVarSeq*>(FAlpha), static_cast<const TGVarSeq*>(FColor)})
        if (Seq->GetCount() > 0) return true;
    return false;
}

// --- Values ------------------------------------------------------------------------------------

TGColor TLiveGameObject::GetColor(std::int32_t Time) const {
    // The colour envelope evaluates its three parts, whose own defaults are white; its default
    // value is ours. A colour of the sequence never carries alpha, the default neither.
    if (FColor->FindActiveTerm(Time) < 0)
        return TGColor(std::uint32_t(FColor->GetDefValue().AsInteger()) & 0xFFFFFFu);
    return FColor->GetColorValue(Time);
}

TGColor TLiveGameObject::GetObjectColor(std::int32_t Time) const {
    const float Value = GetAlpha(Time);
    // Clamped to 0..1, and a NaN fails the comparison and becomes 0; Alpha 0.2 gives 51, shifted
    // into the top byte.
    const float Alpha = Value >= 0 ? std::min(Value, 1.0f) : 0.0f; // NaN too
    // Rounded, so that an alpha taken from the object as A / 255 gives A back.
    return GetColor(Time) + TGColor(std::uint32_t(Round(double(Alpha) * 255)) << 24);
}

void TLiveGameObject::TakeDefaultsFromObject() {
    TBaseGameObject* Obj = GetGameObject();
    if (!Obj) return;
    const float W = Obj->GetWidth(), H = Obj->GetHeight(), A = Obj->GetAngle();
    // The centre: half the size from the top-left corner, turned as the object is turned
    // (clockwise on screen, about that corner).
    const double Radians = double(A) * M_PI / 180, C = std::cos(Radians), S = std::sin(Radians);
    const double HalfW = double(W) / 2, HalfH = double(H) / 2;
    FPivotX->SetDefValue(TGVariant(0.5f));
    FPivotY->SetDefValue(TGVariant(0.5f));
    FAngle->SetDefValue(TGVariant(A));
    FX->SetDefValue(TGVariant(float(Obj->GetLeft() + HalfW * C - HalfH * S)));
    FY->SetDefValue(TGVariant(float(Obj->GetTop() + HalfW * S + HalfH * C)));
    FWidth->SetDefValue(TGVariant(W));
    FHeight->SetDefValue(TGVariant(H));
    FGfxURL->SetDefValue(TGVariant(std::string_view(Obj->GetGfxURL())));
    FVisibleSeq->SetDefValue(TGVariant(Obj->GetVisible()));
    // The top byte over 255, so 0xFF gives 1; Color keeps the whole value, alpha included, which
    // GetColor masks off.
    FAlpha->SetDefValue(TGVariant(float(Obj->GetColor() >> 24) / 255));
    FColor->SetDefValue(TGVariant(Obj->GetColor()));
}

// --- Placement ---------------------------------------------------------------------------------

float TLiveGameObject::BaseSize(const TGRealEnv* Size, std::int32_t Time) {
    const float Base = Size->GetRealValue(0);
    // Example: Width 0 at time 0 and 40 at Time gives 40, so the scale Width / W0 is 1 instead of
    // a division by zero.
    return Base != 0 ? Base : Size->GetRealValue(Time);
}

TGVector TLiveGameObject::GetExtent(std::int32_t Time) const {
    return {BaseSize(FWidth, Time), BaseSize(FHeight, Time), 0};
}

TGMatrix TLiveGameObject::GetTransformMatrix(std::int32_t Time) const {
    const TGVector E = GetExtent(Time);
    // Zero only when the extent is zero, that is, the size is zero both at time 0 and at Time.
    const float ScaleX = E.X != 0 ? GetWidth(Time) / E.X : 0;
    const float ScaleY = E.Y != 0 ? GetHeight(Time) / E.Y : 0;
    // The pivot in the object's own pixels: PivotX 0.5 with W0 100 gives 50.
    return PivotPlacement(GetX(Time), GetY(Time), GetPivotX(Time) * E.X, GetPivotY(Time) * E.Y,
                          GetAngle(Time), ScaleX, ScaleY);
}

void TLiveGameObject::Update() {
    // An inactive channel leaves every property of the object as it is, Visible and AllowMouse
    // included.
    if (!GetActive()) return;
    TBaseGameObject* Obj = GetGameObject();
    if (!Obj) return;
    const std::int32_t T = FElapsedTime;
    // The origin is the image of the local corner (0, 0), which becomes the new Left and Top.
    const TGVector Origin = GetTransformMatrix(T).GetOrigin();
    // Size first: Left and Top move the rectangle keeping the size, Width and Height keep the
    // top-left corner.
    Obj->SetWidth(GetWidth(T));
    Obj->SetHeight(GetHeight(T));
    Obj->SetLeft(Origin.X);
    Obj->SetTop(Origin.Y);
    Obj->SetAngle(GetAngle(T));
    Obj->SetAllowMouse(GetAllowMouse(T));
    Obj->SetVisible(GetVisibleAt(T));
    Obj->SetColor(GetObjectColor(T).Value());
    const std::string URL = GetGfxURL(T);
    if (URL != Obj->GetGfxURL()) {
        Obj->SetGfxURL(URL);
        Obj->Update(0);
    }
}

void TLiveGameObject::Draw() {
    // No design overlays of its own: while only those are drawn, nothing is.
    if (MaskRenderingStep == 2) return;
    DrawGameObjectWithHooks(this, GetGameObject());
}

bool TLiveGameObject::HitTest(std::int32_t Time, float X, float Y) const {
    if (GetLocked()) return false;
    const TGVector E = GetExtent(Time);
    const TGMatrix M = GetTransformMatrix(Time);
    // Corners of the unscaled local rectangle, since the matrix applies the scale itself.
    const TGVector Corners[4] = {{0, 0, 0}, {E.X, 0, 0}, {E.X, E.Y, 0}, {0, E.Y, 0}};
    TGFlatVector Polygon[4];
    for (int I = 0; I < 4; ++I) {
        const TGVector P = VecTransform(Corners[I], M);
        Polygon[I] = {float(Round(P.X)), float(Round(P.Y))};
    }
    return PointInPolygon(Polygon, float(Round(X)), float(Round(Y)));
}

bool TLiveGameObject::Hit(const TGVector& V) {
    TBaseGameObject* Obj = GetGameObject();
    return Obj && Obj->Hit(TGFlatVector{V.X, V.Y});
}

void TLiveGameObject::Move(std::int32_t Time, float DX, float DY) {
    // Read and written at the same Time: X 10 with DX 5 gives 15 there.
    FX->SetRealValue(Time, GetX(Time) + DX);
    FY->SetRealValue(Time, GetY(Time) + DY);
}

// --- Persistence -------------------------------------------------------------------------------

void TLiveGameObject::LoadFromXML(TGResourceLibrary* Library, const TGXMLNode& Node) {
    // The base channel loads first, then the identifier, which forgets any cached object when it
    // differs.
    TGChannel::LoadFromXML(Library, Node);
    SetGameObjectId(Node.GetStrAttr("GameObjectId"));
    FX->SetDefValue(TGVariant(FiniteAttr(Node, "XDefValue", 0)));
    FY->SetDefValue(TGVariant(FiniteAttr(Node, "YDefValue", 0)));
    FWidth->SetDefValue(TGVariant(FiniteAttr(Node, "WidthDefValue", 0)));
    FHeight->SetDefValue(TGVariant(FiniteAttr(Node, "HeightDefValue", 0)));
    FAngle->SetDefValue(TGVariant(FiniteAttr(Node, "AngleDefValue", 0)));
    FPivotX->SetDefValue(TGVariant(FiniteAttr(Node, "PivotXDefValue", 0.5f)));
    FPivotY->SetDefValue(TGVariant(FiniteAttr(Node, "PivotYDefValue", 0.5f)));
    FGfxURL->SetDefValue(TGVariant(std::string_view(Node.GetStrAttrDef("GFXDefValue", ""))));
    FAlpha->SetDefValue(TGVariant(FiniteAttr(Node, "AlphaDefValue", 1)));
    // Read unsigned; when absent, white with no alpha.
    FColor->SetDefValue(TGVariant(Node.GetLongwordAttrDef("ColorDefValue", 0xFFFFFF)));
    FAllowMouse->SetDefValue(TGVariant(Node.GetBoolAttrDef("AllowMouseDefValue", true)));
    FVisibleSeq->SetDefValue(TGVariant(Node.GetBoolAttrDef("VisibleDefValue", true)));
}

TGPtr<TGXMLNode> TLiveGameObject::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TGChannel::SaveToXML();
    Node->SetStrAttr("GameObjectId", FGameObjectId);
    Node->SetFloatAttr("XDefValue", RealDef(FX));
    Node->SetFloatAttr("YDefValue", RealDef(FY));
    Node->SetFloatAttr("WidthDefValue", RealDef(FWidth));
    Node->SetFloatAttr("HeightDefValue", RealDef(FHeight));
    Node->SetFloatAttr("AngleDefValue", RealDef(FAngle));
    Node->SetFloatAttr("PivotXDefValue", RealDef(FPivotX));
    Node->SetFloatAttr("PivotYDefValue", RealDef(FPivotY));
    Node->SetStrAttr("GFXDefValue", FGfxURL->GetDefValue().AsString());
    Node->SetFloatAttr("AlphaDefValue", RealDef(FAlpha));
    Node->SetLongwordAttr("ColorDefValue", std::uint32_t(FColor->GetDefValue().AsInteger()));
    // The two flags are written only when false, and the reader's default of true restores the
    // rest.
    if (!FAllowMouse->GetDefValue().AsBoolean()) Node->SetBoolAttr("AllowMouseDefValue", false);
    if (!FVisibleSeq->GetDefValue().AsBoolean()) Node->SetBoolAttr("VisibleDefValue", false);
    return Node;
}

void TLiveGameObject::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TLiveGameObject>(Dest);
    TGChannel::AssignTo(Dest);
    Target->SetGameObjectId(FGameObjectId);
    // The sequences' copies keep their own defaults; ours are part of the channel.
    for (int I = 0; I < GetSeqCount(); ++I)
        Target->GetSeq(I)->SetDefValue(GetSeq(I)->GetDefValue());
    // The clone also takes the source's per-frame drawn flag.
    Target->FDrawn = FDrawn;
}
