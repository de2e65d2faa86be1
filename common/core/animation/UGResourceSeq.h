#pragma once
// Resource sequences: the picture, font, sound or scene in force at a time. Terms hold counted
// references to resources of the library: each term that holds a resource counts one reference,
// released when the term changes or goes and when the sequence is destroyed. The sequence keeps
// one destroy subscription per distinct resource, for as long as any term holds it; a resource
// that is destroyed leaves an empty reference in every term that held it.

#include "UGVarSeq.h"

class TGResourceSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGResourceSeq, TGVarSeq)
    explicit TGResourceSeq(TGObject* AOwner = nullptr) : TGVarSeq("", TGVariant::Resource(nullptr), AOwner) {}
    explicit TGResourceSeq(std::string_view AName, TGObject* AOwner = nullptr)
        : TGVarSeq(AName, TGVariant::Resource(nullptr), AOwner) {}
    // Releases every resource its terms hold.
    ~TGResourceSeq() override;

    // The library's resource named S (loaded on first request), or an empty reference when S is
    // empty, there is no library or the library has no such resource.
    TGVariant StrToVar(TGResourceLibrary* Library, std::string_view S) const override;
    // The resource's URL; empty for an empty reference.
    std::string VarToStr(const TGVariant& V) const override;
    // V must be a resource reference (or empty); anything else raises the generic error.
    void SetValue(std::int32_t Time, const TGVariant& V) override;
    void Clear() override;
    void RemoveTerm(int Index) override;
    bool HasReferenceTo(const TGResource* Resource) const override;

    // The resource in force at Time, or null.
    TGResource* GetResValue(std::int32_t Time) const { return GetValue(Time).AsResource(); }
    void SetResValue(std::int32_t Time, TGResource* Value) { SetValue(Time, TGVariant::Resource(Value)); }

    void OnDestroyResource(TGObject* Sender);

private:
    // Drops one term's reference to Resource (null: nothing); the subscription goes with the
    // last term that held it.
    void ReleaseReference(TGResource* Resource);
};
