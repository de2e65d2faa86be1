/*
 * Base behaviour of every channel. The sequence list that subclass constructors build drives total
 * time, reference checks, copying and XML load and save. The geometry and hit methods describe a
 * channel of no size at the origin, for subclasses to override. Copying pairs sequences by
 * position and loading pairs them by name, so both sides must have been built with the same
 * sequences in the same order.
 */
#include "UGChannel.h"

#include "UGAnimation.h"
#include "UGError.h"

#include <algorithm>
#include <cstring>

// Starts at 0, normal drawing; the masked drawing code raises it to 1 for its off-screen passes
// and restores the old value afterwards.
int MaskRenderingStep = 0;

std::string TGChannel::GetClassId() const {
    const char* Name = ClassName();
    // For example "TGSprite" gives "Sprite"; a class name without the prefix is kept whole.
    return std::strncmp(Name, "TG", 2) == 0 ? std::string(Name + 2) : std::string(Name);
}

TGAnimation* TGChannel::GetAnimation() const {
    return dynamic_cast<TGAnimation*>(GetOwner());
}

void TGChannel::SetElapsedTime(std::int32_t Value) {
    // The time is stored first so that a subclass's Update works on the new time.
    FElapsedTime = Value;
    Update();
}

TGVarSeq* TGChannel::GetSeq(int Index) const {
    if (Index < 0 || Index >= GetSeqCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FSeqs[std::size_t(Index)];
}

TGVarSeq* TGChannel::FindSeq(std::string_view Name) const {
    for (TGVarSeq* Seq : FSeqs)
        if (Seq->GetName() == Name) return Seq;
    return nullptr;
}

std::int32_t TGChannel::GetTotalTime() const {
    std::int32_t Result = 0;
    for (const TGVarSeq* Seq : FSeqs)
        Result = std::max(Result, Seq->TotalTime());
    return Result;
}

bool TGChannel::HasReferenceTo(const TGResource* Resource) const {
    return std::any_of(FSeqs.begin(), FSeqs.end(),
                       [Resource](const TGVarSeq* Seq) { return Seq->HasReferenceTo(Resource); });
}

void TGChannel::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGChannel>(Dest);
    // Both checks run before anything is written, so a refused assignment leaves Target unchanged,
    // and equal classes make FSeqs[I] of both sides the same sequence.
    if (std::strcmp(Target->ClassName(), ClassName()) != 0 || Target->GetSeqCount() != GetSeqCount())
        throw Error(Format("Can not assign %s to %s", ClassName(), Target->ClassName()));
    Target->FCaption = FCaption;
    Target->FVisible = FVisible;
    Target->FLocked = FLocked;
    Target->FFlags = FFlags;
    Target->FIsMask = FIsMask;
    for (std::size_t I = 0; I < FSeqs.size(); ++I)
        FSeqs[I]->AssignTo(Target->FSeqs[I]);
    // The time is set directly, without Update on Target.
    Target->FElapsedTime = FElapsedTime;
}

void TGChannel::LoadFromXML(TGResourceLibrary* Library, const TGXMLNode& Node) {
    FCaption = Node.GetStrAttrDef("Caption", "");
    FVisible = Node.GetBoolAttr("Visible");
    FLocked = Node.GetBoolAttrDef("Locked", false);
    FIsMask = Node.GetBoolAttrDef("Mask", false);
    for (TGVarSeq* Seq : FSeqs) {
        // A sequence missing from the node is cleared, so loading into a channel already in use
        // leaves no stale terms.
        if (const TGXMLNode* Child = Node.FindChild(Seq->GetName()))
            Seq->LoadFromXML(Library, *Child);
        else
            Seq->Clear();
    }
}

TGPtr<TGXMLNode> TGChannel::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("Channel"));
    Node->SetStrAttr("ClassId", GetClassId());
    Node->SetStrAttr("Caption", FCaption);
    Node->SetBoolAttr("Visible", FVisible);
    Node->SetBoolAttr("Locked", FLocked);
    Node->SetBoolAttr("Mask", FIsMask);
    for (const TGVarSeq* Seq : FSeqs)
        if (TGPtr<TGXMLNode> Child = Seq->SaveToXML()) Node->AddNode(std::move(Child));
    return Node;
}

TGVector TGChannel::GetExtent(std::int32_t Time) const {
    (void)Time;
    return {};
}

void TGChannel::AdjustBoundingBox(std::int32_t Time, TGVector& Min, TGVector& Max) const {
    const TGVector E = GetExtent(Time);
    const TGMatrix M = GetTransformMatrix(Time);
    for (const TGVector Corner :
         {TGVector{0, 0, 0}, TGVector{E.X, 0, 0}, TGVector{E.X, E.Y, 0}, TGVector{0, E.Y, 0}}) {
        const TGVector P = VecTransform(Corner, M);
        // Each corner only widens the box, so the result depends on the Min and Max passed in;
        // with the base class's zero extent only the transformed origin is added.
        Min = {std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z)};
        Max = {std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z)};
    }
}

TGMatrix TGChannel::GetTransformMatrix(std::int32_t Time) const {
    (void)Time;
    return MatIdentity();
}

bool TGChannel::HitTest(std::int32_t Time, float X, float Y) const {
    (void)Time, (void)X, (void)Y;
    return false;
}

bool TGChannel::Hit(const TGVector& V) {
    (void)V;
    return false;
}

TGChannel::TRegistry& TGChannel::ClassRegistry() {
    static TRegistry Registry;
    return Registry;
}

TGChannel* TGChannel::GetClass(std::string_view ClassId, TGObject* AOwner) {
    return ClassRegistry().Create(ClassId, AOwner);
}
