/*
 * Keeps a mesh's vertices in memory, copies them into an owned vertex buffer on demand and draws
 * them with the mesh's texture. Every vertex edit goes through Changed, which frees the buffer and
 * recomputes the bounding box, so the next Draw rebuilds the buffer from the current vertices.
 * Subclasses choose the primitive through DrawPrimitives and PrimitiveCount, and the base draws
 * nothing.
 */
#include "UGTriMesh.h"

#include "UGError.h"
#include "UGTexture.h"

#include <algorithm>
#include <cstring>

void TGTriMesh::AddVertex(const TGVector& XYZ, float TU, float TV) {
    AddVertex(XYZ, {0, 0, -1}, TU, TV);
}

void TGTriMesh::AddVertex(const TGVector& XYZ, const TGVector& N, float TU, float TV) {
    FVertices.push_back({XYZ.X, XYZ.Y, XYZ.Z, N.X, N.Y, N.Z, TU, TV});
    Changed();
}

const TGNormTexVertex& TGTriMesh::GetVertex(int Index) const {
    if (Index < 0 || Index >= GetVertexCount()) throw Error(Format("Vertex index out of bounds (%d)", Index));
    return FVertices[std::size_t(Index)];
}

void TGTriMesh::SetVertex(int Index, const TGNormTexVertex& Vertex) {
    if (Index < 0 || Index >= GetVertexCount()) throw Error(Format("Vertex index out of bounds (%d)", Index));
    FVertices[std::size_t(Index)] = Vertex;
    Changed();
}

void TGTriMesh::SetVertexCount(int Value) {
    if (Value < 0) throw Error(Format("Vertex index out of bounds (%d)", Value));
    // Growing the count gives the new vertices the same default normal (0, 0, -1) as the short
    // AddVertex; shrinking drops the tail.
    FVertices.resize(std::size_t(Value), TGNormTexVertex{0, 0, 0, 0, 0, -1, 0, 0});
    Changed();
}

void TGTriMesh::Changed() {
    TGObject::Free(FVB);
    FVB = nullptr;
    RecalcBoundingBox();
}

void TGTriMesh::RecalcBoundingBox() {
    // The largest finite single, so that an empty mesh keeps these as its box.
    constexpr float Huge = 3.4e38f;
    // Example: vertices (1, 2, 3) and (-1, 5, 0) give Origin (-1, 2, 0) and Extent (1, 5, 3).
    TGVector Min{Huge, Huge, Huge}, Max{-Huge, -Huge, -Huge};
    for (const TGNormTexVertex& V : FVertices) {
        Min = {std::min(Min.X, V.X), std::min(Min.Y, V.Y), std::min(Min.Z, V.Z)};
        Max = {std::max(Max.X, V.X), std::max(Max.Y, V.Y), std::max(Max.Z, V.Z)};
    }
    FOrigin = Min;
    FExtent = Max;
}

TGTexture* TGTriMesh::GetTexture() const {
    if (!FTexture) FTexture = new TGManagedTexture(const_cast<TGTriMesh*>(this));
    return FTexture;
}

void TGTriMesh::SetTexture(TGTexture* Value) {
    // Without this check, passing the current texture would free it and then keep the freed
    // pointer.
    if (Value == FTexture) return;
    TGObject::Free(FTexture);
    FTexture = Value;
    if (FTexture) FTexture->SetOwner(this);
}

void TGTriMesh::CreateVertexBuffer() {
    if (FVB || FVertices.empty()) return;
    FVB = new TGVertexBuffer(this, CFVFNormTex, int(FVertices.size()), sizeof(TGNormTexVertex));
    // Count 0 locks every vertex, and lmWriteOnly is accepted whether or not the buffer is in
    // system memory.
    void* Data = FVB->Lock(0, lmWriteOnly);
    TGBufferUnlockGuard Unlock(FVB);
    std::memcpy(Data, FVertices.data(), FVertices.size() * sizeof(TGNormTexVertex));
}

void TGTriMesh::Draw() {
    if (FVertices.empty()) return;
    TGStateGuard Guard(GD, StateBit(bTexture0) | StateBit(bVertexBuffer));
    CreateVertexBuffer();
    GD->SetVertexBuffer(FVB);
    // Uses FTexture directly rather than GetTexture, so drawing never creates a managed texture; a
    // mesh without one passes null.
    GD->SetTexture(0, FTexture);
    GD->SetTextureState(0, tsModulate);
    DrawPrimitives();
}

void TGTriMesh::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGTriMesh>(Dest);
    TGGraphic::AssignTo(Dest);
    Target->FVertices = FVertices;
    // Drops any vertex buffer the target had and recomputes its box for the copied vertices.
    Target->Changed();
    if (FTexture) {
        // The clone is made with the target as owner, and SetTexture frees the target's old
        // texture.
        auto* Copy = static_cast<TGTexture*>(FTexture->Clone(Target));
        Target->SetTexture(Copy);
    } else {
        Target->SetTexture(nullptr);
    }
}

void TGTriList::DrawPrimitives() {
    const int Count = PrimitiveCount();
    // Trailing vertices that do not fill a triangle are ignored: 7 vertices draw 2 triangles, and
    // fewer than 3 draw nothing.
    if (Count > 0) GD->DrawTriangleList(Count);
}

// The texture is read-only for scripts: the mesh takes the texture it is given as its own and
// frees it, which would leave the object that held it before with a dangling reference.
TG_DEFINE_CLASS_DESC(TGTriMesh,
                     B.Property("VertexCount", &TGTriMesh::GetVertexCount, &TGTriMesh::SetVertexCount)
                         .Property("Texture", &TGTriMesh::GetTexture)
                         .Property("PrimitiveCount", &TGTriMesh::GetPrimitiveCount))
