/*
 * Counts one reference for each term that holds a resource. SetValue adds the reference and the
 * destroy subscription before it stores the term. Replacement, removal, Clear and destruction all
 * drop a term's resource through ReleaseReference, which releases it and unsubscribes once no term
 * holds it. A destroyed resource is blanked from every term without a release.
 */
#include "UGResourceSeq.h"

#include "UGResourceLibrary.h"

#include <algorithm>

TGResourceSeq::~TGResourceSeq() {
    for (TGVarTerm& Term : FTerms) {
        TGResource* Held = Term.Value.AsResource();
        // The term is emptied before the release so that HasReferenceTo no longer counts it, and
        // the subscription goes with the last term that held the resource.
        Term.Value = TGVariant::Resource(nullptr);
        ReleaseReference(Held);
    }
}

TGVariant TGResourceSeq::StrToVar(TGResourceLibrary* Library, std::string_view S) const {
    if (!Library || S.empty()) return TGVariant::Resource(nullptr);
    return TGVariant::Resource(Library->GetResourceEx(S, false));
}

std::string TGResourceSeq::VarToStr(const TGVariant& V) const {
    return TGResource::SafeGetURL(V.AsResource());
}

bool TGResourceSeq::HasReferenceTo(const TGResource* Resource) const {
    return Resource && std::any_of(FTerms.begin(), FTerms.end(), [Resource](const TGVarTerm& Term) {
               return Term.Value.AsResource() == Resource;
           });
}

void TGResourceSeq::ReleaseReference(TGResource* Resource) {
    if (!Resource) return;
    Resource->Release();
    if (!HasReferenceTo(Resource)) UnSubscribe(Resource);
}

void TGResourceSeq::SetValue(std::int32_t Time, const TGVariant& V) {
    if (V.GetType() != vtResource && !V.IsEmpty()) InvalidValueError(V.AsString(), Time, "not a resource");
    TGResource* Resource = V.AsResource();
    // The new reference is counted and subscribed first, so that replacing a resource by itself
    // never drops its subscription.
    if (Resource) {
        Resource->AddRef();
        Subscribe(Resource, &TGObject::NotifyDestroy, this, &TGResourceSeq::OnDestroyResource);
    }
    const int Existing = IndexOfTerm(Time);
    // Old is read before StoreTerm overwrites it and released after, once that term no longer
    // holds it.
    TGResource* Old = Existing >= 0 ? FTerms[Existing].Value.AsResource() : nullptr;
    StoreTerm(Time, TGVariant::Resource(Resource));
    ReleaseReference(Old);
}

void TGResourceSeq::RemoveTerm(int Index) {
    CheckIndex(Index);
    TGResource* Old = FTerms[Index].Value.AsResource();
    // The base removal runs first so that HasReferenceTo no longer counts the removed term.
    inherited::RemoveTerm(Index);
    ReleaseReference(Old);
}

void TGResourceSeq::Clear() {
    std::vector<TGVarTerm> Terms;
    // The terms are moved out first, so each release finds no term still holding its resource and
    // every subscription goes.
    Terms.swap(FTerms);
    for (const TGVarTerm& Term : Terms)
        ReleaseReference(Term.Value.AsResource());
}

void TGResourceSeq::OnDestroyResource(TGObject* Sender) {
    for (TGVarTerm& Term : FTerms)
        if (Term.Value.AsResource() == Sender) Term.Value = TGVariant::Resource(nullptr);
    UnSubscribe(Sender);
}
