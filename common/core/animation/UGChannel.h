#pragma once
// Channels: the layers of an animation. A channel owns named value sequences that are evaluated
// at the animation's elapsed time (integer milliseconds); concrete channels draw a picture or a
// text, play sounds, or serve as the mask of the channel drawn just before them. Documents name
// a channel's class by its ClassId (the class name without "TG"), which the class registry
// turns into an object.

#include "UGClassRegistry.h"
#include "UGMath.h"
#include "UGVarSeq.h"
#include "UGXMLNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGAnimation;
class TGResource;
class TGResourceLibrary;

// Design aids and switches of a channel.
enum TGChannelFlag : std::uint8_t { mfDrawFrame, mfDrawAxises, mfDisableSounds };
using TGChannelFlags = std::uint8_t;
constexpr TGChannelFlags ChannelFlag(TGChannelFlag Flag) {
    return TGChannelFlags(1u << Flag);
}

// What is being drawn: 0 normal drawing; 1 while a mask or a masked channel is drawn (design
// overlays are left out); 2 while only design overlays are drawn (graphics are left out).
extern int MaskRenderingStep;

class TGChannel : public TGClonableObject {
    TG_CLONABLE_CLASS(TGChannel, TGClonableObject)
    explicit TGChannel(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}

    // The name documents use for this channel's class: the class name without its "TG".
    std::string GetClassId() const;
    // The animation that owns the channel, or null.
    TGAnimation* GetAnimation() const;

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(std::string_view Value) { FCaption = Value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    bool GetLocked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    TGChannelFlags GetFlags() const { return FFlags; }
    void SetFlags(TGChannelFlags Value) { FFlags = Value; }
    bool HasFlag(TGChannelFlag Flag) const { return (FFlags & ChannelFlag(Flag)) != 0; }
    // A mask channel is not drawn itself: it masks the movie channel just before it.
    bool GetIsMask() const { return FIsMask; }
    void SetIsMask(bool Value) { FIsMask = Value; }
    std::int32_t GetElapsedTime() const { return FElapsedTime; }
    // Stores the time and brings the channel up to it (Update).
    void SetElapsedTime(std::int32_t Value);

    // The sequences in creation order; their names are the element names of the document.
    int GetSeqCount() const { return int(FSeqs.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TGVarSeq* GetSeq(int Index) const;
    // The sequence named Name (exact), or null.
    TGVarSeq* FindSeq(std::string_view Name) const;
    // The latest term time of all sequences; 0 without terms.
    std::int32_t GetTotalTime() const;
    bool HasReferenceTo(const TGResource* Resource) const;

    TGChannel* Clone(TGObject* AOwner) const {
        return static_cast<TGChannel*>(TGClonableObject::Clone(AOwner));
    }
    // Dest must be a channel of the same class: it takes the settings and every sequence's terms.
    void AssignTo(TGObject* Dest) const override;

    // Particles of emitters; channels without particles do nothing.
    virtual void ClearParticles() {}
    virtual void UpdateParticles(float Interval) { (void)Interval; }

    // <Channel ClassId="..." Caption="..." Visible="True" Locked="False" Mask="False"> with one
    // child per sequence that has terms. "Visible" is required; the sequences' errors pass through.
    virtual void LoadFromXML(TGResourceLibrary* Library, const TGXMLNode& Node);
    virtual TGPtr<TGXMLNode> SaveToXML() const;

    // The channel's size at Time in its own pixels; the base has none.
    virtual TGVector GetExtent(std::int32_t Time) const;
    // Widens Min..Max by the channel's transformed extent at Time.
    virtual void AdjustBoundingBox(std::int32_t Time, TGVector& Min, TGVector& Max) const;
    // From the channel's own pixels into the animation's; identity in the base.
    virtual TGMatrix GetTransformMatrix(std::int32_t Time) const;
    // Whether the animation's point (X, Y) lies on the channel at Time.
    virtual bool HitTest(std::int32_t Time, float X, float Y) const;
    // Whether the channel's drawing covers V (in the animation's pixels).
    virtual bool Hit(const TGVector& V);
    // Draws in place at the device's current state.
    virtual void Draw() {}
    // Brings the channel's own state to its elapsed time.
    virtual void Update() {}
    // Shifts the channel's position at Time.
    virtual void Move(std::int32_t Time, float DX, float DY) { (void)Time, (void)DX, (void)DY; }

    // Channel classes by ClassId. Registering a ClassId again replaces its class.
    using TRegistry = TGClassRegistry<TGChannel>;
    static TRegistry& ClassRegistry();
    static void RegisterClass(std::string_view ClassId, TRegistry::TFactory Factory) {
        ClassRegistry().Register(ClassId, std::move(Factory));
    }
    // A new channel of the class registered as ClassId, owned by AOwner; null when unknown.
    static TGChannel* GetClass(std::string_view ClassId, TGObject* AOwner);

protected:
    // Appends Seq to the sequence list and keeps it in Field; constructors make their sequences
    // through here, in document order.
    template <typename T> void SetVar(T*& Field, T* Seq) {
        FSeqs.push_back(Seq);
        Field = Seq;
    }

    std::int32_t FElapsedTime = 0;

private:
    std::string FCaption;
    bool FVisible = true;
    bool FLocked = false;
    TGChannelFlags FFlags = 0;
    bool FIsMask = false;
    std::vector<TGVarSeq*> FSeqs; // owned through the object tree
};
