#pragma once
// Textured triangle meshes: the vertices are kept in memory and written into a vertex buffer of
// their own on the first draw after a change.

#include "UGGraphic.h"

#include <vector>

class TGTexture;

class TGTriMesh : public TGGraphic {
    TG_CLONABLE_CLASS(TGTriMesh, TGGraphic)
    TG_CLASS_DESC()
    explicit TGTriMesh(TGObject* AOwner = nullptr) : TGGraphic(AOwner) {}

    // A vertex with the normal (0, 0, -1).
    void AddVertex(const TGVector& XYZ, float TU, float TV);
    void AddVertex(const TGVector& XYZ, const TGVector& N, float TU, float TV);
    const TGNormTexVertex& GetVertex(int Index) const;
    void SetVertex(int Index, const TGNormTexVertex& Vertex);
    int GetVertexCount() const { return int(FVertices.size()); }
    void SetVertexCount(int Value);
    const std::vector<TGNormTexVertex>& GetVertices() const { return FVertices; }

    // The texture; a managed texture (owned by the mesh) is made on the first request.
    TGTexture* GetTexture() const;
    // Takes Value (owned from now on) and frees the previous texture.
    void SetTexture(TGTexture* Value);

    int GetPrimitiveCount() const { return PrimitiveCount(); }
    void Draw() override;
    void AssignTo(TGObject* Dest) const override;

protected:
    virtual void DrawPrimitives() {}
    virtual int PrimitiveCount() const { return 0; }
    void CreateVertexBuffer();
    // Origin := the least corner of all positions, Extent := the greatest corner (not the size).
    void RecalcBoundingBox();

    // Made on the first request, also through a const mesh.
    mutable TGTexture* FTexture = nullptr;
    TGVertexBuffer* FVB = nullptr;
    std::vector<TGNormTexVertex> FVertices;

private:
    void Changed();
};

// Draws its vertices as a list of separate triangles.
class TGTriList : public TGTriMesh {
    TG_CLONABLE_CLASS(TGTriList, TGTriMesh)
    explicit TGTriList(TGObject* AOwner = nullptr) : TGTriMesh(AOwner) {}

protected:
    void DrawPrimitives() override;
    int PrimitiveCount() const override { return GetVertexCount() / 3; }
};
