/*
 * Places, draws and groups drawable graphics. PivotPlacement builds a world matrix that moves a
 * pivot point to a target position with scale and rotation. TGGraphic::Draw applies that matrix on
 * top of the device's current world matrix inside a state guard, so the tint, blending and filter
 * it sets are undone when it returns. TGGraphicCollection keeps raw item pointers, draws and
 * updates the items from a copy of the list, and drops finished ones. It frees items it owns when
 * they leave, and subscribes to the destruction of items owned by others so their pointers leave
 * the list when those items die.
 */
#include "UGGraphic.h"

#include "UGError.h"

#include <algorithm>
#include <cmath>

// --- TGGraphic ----------------------------------------------------------------------------------

TGMatrix PivotPlacement(float X, float Y, float CenterX, float CenterY, float RotationZ, float ScalingX,
                        float ScalingY) {
    // Rotation-free example: X = 100, CenterX = 10 and ScalingX = 2 give TranslationX = 90 and
    // M[3][0] = 90 + 10 - 20 = 80, so the pivot at 10, scaled to 20, lands at 100.
    const float TranslationX = X - CenterX, TranslationY = Y - CenterY;
    TGMatrix M = MatIdentity();
    if (std::abs(RotationZ) < 0.001f) {
        M.M[0][0] = ScalingX;
        M.M[1][1] = ScalingY;
        M.M[3][0] = TranslationX + CenterX - ScalingX * CenterX;
        M.M[3][1] = TranslationY + CenterY - ScalingY * CenterY;
        return M;
    }
    // The angle is negated before conversion to radians so that positive degrees turn clockwise on
    // screen under the row-vector layout, where translation sits in row 3.
    const double R = -double(RotationZ) * M_PI / 180;
    const float C = float(std::cos(R)), S = float(std::sin(R));
    M.M[0][0] = ScalingX * C;
    M.M[0][1] = -ScalingX * S;
    M.M[1][0] = ScalingY * S;
    M.M[1][1] = ScalingY * C;
    // The translation is chosen so that the pivot maps onto itself plus the move: CenterX * M00 +
    // CenterY * M10 + M30 = TranslationX + CenterX = X.
    M.M[3][0] = TranslationX + CenterX - CenterX * M.M[0][0] - CenterY * M.M[1][0];
    M.M[3][1] = TranslationY + CenterY - CenterX * M.M[0][1] - CenterY * M.M[1][1];
    return M;
}

// Example: with origin 0 and width 33, a PivotX of 0.5 gives 16.5, which is truncated to 16.
TGMatrix TGGraphic::PlacementMatrix(float X, float Y, float PivotX, float PivotY, float RotationZ,
                                    float ScalingX, float ScalingY) const {
    // The pivot in the graphic's own pixels, truncated as the placement of every picture of the
    // game was authored with.
    return PivotPlacement(X, Y, std::trunc(FOrigin.X + FExtent.X * PivotX),
                          std::trunc(FOrigin.Y + FExtent.Y * PivotY), RotationZ, ScalingX, ScalingY);
}

void TGGraphic::Draw(float X, float Y, float PivotX, float PivotY, float RotationZ, float ScalingX,
                     float ScalingY, TGColor Color, TGBlending Blending, TGTextureFilter Filter) {
    const TGMatrix Placement = PlacementMatrix(X, Y, PivotX, PivotY, RotationZ, ScalingX, ScalingY);
    // The guard pushes these states and pops them when Draw returns, so none of the changes below
    // reach later drawing.
    TGStateGuard Guard(GD,
                       StateBit(bMatrix) | StateBit(bMaterial) | StateBit(bTexture0) | StateBit(bBlending));
    // Placement comes first in the product, so the graphic is placed within the frame already set
    // by whatever draws it.
    GD->SetMatrixByType(mWorld, Placement * GD->GetMatrixByType(mWorld));
    if (Blending != bParent) GD->SetBlending(Blending);
    // The tint multiplies the current diffuse, so tints of nested draws compound.
    GD->SetMaterialDiffuse(GD->GetMaterial().Diffuse * Color);
    if (Filter != tfParent) GD->SetTextureFilter(0, Filter);
    Draw();
}

bool TGGraphic::Hit(const TGVector& V) {
    const float DX = V.X - FOrigin.X, DY = V.Y - FOrigin.Y;
    // The comparisons are strict, so points on the edges miss. The depth is not tested here.
    return DX > 0 && DX < FExtent.X && DY > 0 && DY < FExtent.Y;
}

bool TGGraphic::Hit(TGPoint Point) {
    return Hit(TGVector{float(Point.X), float(Point.Y), FOrigin.Z + FExtent.Z * 0.5f});
}

void TGGraphic::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGGraphic>(Dest);
    TGResource::AssignTo(Dest);
    Target->FOrigin = FOrigin;
    // Going through the virtual SetExtent lets a subclass of Target react to the new size.
    Target->SetExtent(FExtent);
}

// --- TGGraphicCollection ------------------------------------------------------------------------

TGGraphicCollection::TGGraphicCollection(TGObject* AOwner) : TGGraphic(AOwner) {}

TGGraphicCollection::~TGGraphicCollection() {
    Clear();
}

void TGGraphicCollection::Add(TGGraphic* Graphic) {
    // A null pointer is ignored. The same graphic can be added twice, because nothing checks for
    // duplicates.
    if (!Graphic) return;
    FItems.push_back(Graphic);
    // Items owned by others may go at any time: they leave the list when they do.
    if (Graphic->GetOwner() != this)
        Subscribe(Graphic, &TGObject::NotifyDestroy, this, &TGGraphicCollection::OnDestroyItem);
}

void TGGraphicCollection::Extract(TGGraphic* Graphic) {
    auto At = std::find(FItems.begin(), FItems.end(), Graphic);
    if (At == FItems.end()) return;
    FItems.erase(At);
    // The subscription stays while another entry of the same graphic remains in the list.
    if (std::find(FItems.begin(), FItems.end(), Graphic) == FItems.end()) UnSubscribe(Graphic);
}

void TGGraphicCollection::Remove(TGGraphic* Graphic) {
    // The membership check keeps a graphic that is not in the list from being freed, even when
    // this collection owns it.
    if (std::find(FItems.begin(), FItems.end(), Graphic) == FItems.end()) return;
    Extract(Graphic);
    if (Graphic->GetOwner() == this) TGObject::Free(Graphic);
}

void TGGraphicCollection::Clear() {
    // Each Remove takes out at least the entry found, so the loop always ends.
    while (!FItems.empty())
        Remove(FItems.back());
}

void TGGraphicCollection::Draw() {
    // Drawing may not change the list, but a copy keeps a faulty item from invalidating the walk.
    const std::vector<TGGraphic*> Items = FItems;
    for (TGGraphic* Item : Items)
        Item->Draw();
}

void TGGraphicCollection::Update(float Interval) {
    const std::vector<TGGraphic*> Items = FItems;
    for (TGGraphic* Item : Items)
        if (std::find(FItems.begin(), FItems.end(), Item) != FItems.end()) Item->Update(Interval);
    if (!FRemoveFinished) return;
    // Walking from the end keeps erasures from shifting entries that have not been visited yet.
    for (int I = int(FItems.size()) - 1; I >= 0; --I) {
        if (I >= int(FItems.size())) continue;
        TGGraphic* Item = FItems[std::size_t(I)];
        if (Item->IsFinished()) DropFinished(Item);
    }
}

void TGGraphicCollection::DropFinished(TGGraphic* Item) {
    Remove(Item);
}

void TGGraphicCollection::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGGraphicCollection>(Dest);
    TGGraphic::AssignTo(Dest);
    // The target's old items are removed first; the items it owned are freed.
    Target->Clear();
    Target->FRemoveFinished = FRemoveFinished;
    for (TGGraphic* Item : FItems)
        Target->Add(static_cast<TGGraphic*>(Item->Clone(Target)));
}

void TGGraphicCollection::OwnedObjectDestroyed(TGObject* Object) {
    // Every entry of the owned object is erased, including duplicates, before the base handles the
    // destruction.
    std::erase(FItems, Object);
    TGGraphic::OwnedObjectDestroyed(Object);
}

void TGGraphicCollection::OnDestroyItem(TGObject* Sender) {
    // Foreign items report their destruction here; every entry of the item is erased.
    std::erase(FItems, Sender);
}

// Registers the listed accessors and methods by name. Depth and Count have getters only.
TG_DEFINE_CLASS_DESC(TGGraphic, B.Property("Width", &TGGraphic::GetWidth, &TGGraphic::SetWidth)
                                    .Property("Height", &TGGraphic::GetHeight, &TGGraphic::SetHeight)
                                    .Property("Depth", &TGGraphic::GetDepth)
                                    .Method("Update", &TGGraphic::Update)
                                    .Method("IsFinished", &TGGraphic::IsFinished))

TG_DEFINE_CLASS_DESC(TGGraphicCollection,
                     B.Property("Count", &TGGraphicCollection::GetCount)
                         .Property("RemoveFinished", &TGGraphicCollection::GetRemoveFinished,
                                   &TGGraphicCollection::SetRemoveFinished))
