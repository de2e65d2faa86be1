/*
 * Implements the animation: a list of owned channels, one millisecond clock pushed to every
 * channel, XML loading and saving, and cloning. Update turns seconds into a clock step, and
 * SetElapsedTime applies the whole-animation loop and the inner loop before bringing the channels
 * to the new time. FElapsedTime and FInternalLoopCounter are shared by the clock, the "T"
 * identifier and the scripting description. Calls that visit every channel while hooks may change
 * the list walk a copy, and skip channels no longer listed. LoadFromXML leaves the clock at 0
 * without touching channels, while AssignTo finishes with SetElapsedTime so that cloned channels
 * take the time.
 */
#include "UGAnimation.h"

#include "UGAnimationComplicationTester.h"
#include "UGError.h"
#include "UGLiveAudio.h"
#include "UGLivePicture.h"
#include "UGLiveText.h"
#include "UGNumbers.h"
#include "UGResourceLibrary.h"
#include "UGSceneChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Saturates instead of wrapping: 2147483000 plus a delta of 1000 gives 2147483647.
std::int32_t ClampToInt32(std::int64_t Value) {
    return std::int32_t(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Maps ClassId to a factory that builds a T with the owner it is given.
template <typename T> void RegisterChannel(std::string_view ClassId) {
    TGChannel::RegisterClass(ClassId, [](TGObject* AOwner) -> TGChannel* { return new T(AOwner); });
}
} // namespace

// Equal bounds are accepted; SetElapsedTime then pins the clock at TimeFrom.
TGAnimationInternalLoop TGAnimationInternalLoop::Make(bool Active, std::int32_t TimeFrom,
                                                      std::int32_t TimeTo) {
    if (TimeTo < TimeFrom) throw Error("TimeTo less than TimeFrom");
    return {TimeFrom, TimeTo, Active};
}

TGAnimation::TGAnimation(TGObject* AOwner) : TGGraphic(AOwner), FSpeedEnv(new TGMathScript(this)) {}

TGAnimation::~TGAnimation() {
    Clear();
}

void TGAnimation::Register() {
    RegisterChannelClasses();
    RegisterResource<TGAnimation>("gfx", GetExtensions());
}

void TGAnimation::RegisterChannelClasses() {
    RegisterChannel<TGLivePicture>("LivePicture");
    RegisterChannel<TGLiveText>("LiveText");
    RegisterChannel<TGLiveAudio>("LiveAudio");
    RegisterChannel<TGSceneChannel>("SceneChannel");
    // "ParticleEmitter" and "SimpleParticleEmitter" join with the particle system; until then
    // documents naming them are refused as unknown classes.
}

void TGAnimation::Add(TGChannel* Channel) {
    Insert(GetCount(), Channel);
}

// A null channel is ignored, and Index may equal Count, which appends. A channel owned elsewhere
// is re-owned before it is listed, and ChannelAdded runs after it is listed.
void TGAnimation::Insert(int Index, TGChannel* Channel) {
    if (!Channel) return;
    if (Index < 0 || Index > GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    if (Channel->GetOwner() != this) Channel->SetOwner(this);
    FChannels.insert(FChannels.begin() + Index, Channel);
    ChannelAdded(Channel);
}

// A channel that is not listed is ignored. It leaves the list before ChannelRemoved and the free,
// so neither sees it still listed.
void TGAnimation::Remove(TGChannel* Channel) {
    const auto At = std::find(FChannels.begin(), FChannels.end(), Channel);
    if (At == FChannels.end()) return;
    FChannels.erase(At);
    ChannelRemoved();
    TGObject::Free(Channel);
}

void TGAnimation::Clear() {
    while (!FChannels.empty())
        Remove(FChannels.back());
}

TGChannel* TGAnimation::GetChannel(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FChannels[std::size_t(Index)];
}

int TGAnimation::IndexOf(const TGChannel* Channel) const {
    const auto At = std::find(FChannels.begin(), FChannels.end(), Channel);
    return At == FChannels.end() ? -1 : int(At - FChannels.begin());
}

// Drops a channel destroyed elsewhere, so the list keeps no dangling pointer; other objects leave
// it unchanged.
void TGAnimation::OwnedObjectDestroyed(TGObject* Object) {
    std::erase(FChannels, Object);
    TGGraphic::OwnedObjectDestroyed(Object);
}

void TGAnimation::SetSpeedEnv(std::string_view Value) {
    FSpeedEnv->SetAsString(Value);
}

double TGAnimation::OnFunction(TGMathIdentifier Identifier, std::span<const double> Args) {
    switch (Identifier) {
    case miT: {
        const std::int32_t Total = GetTotalTime();
        // With 250 ms elapsed of 1000, this gives 0.25; a total of 0 gives 0 rather than dividing
        // by zero.
        return Total == 0 ? 0 : double(FElapsedTime) / Total;
    }
    case miEnv:
        return MathEnv(Args);
    default:
        throw Error("Unexpected script executor");
    }
}

std::int32_t TGAnimation::GetTotalTime() const {
    // An animation without channels has a total of 0.
    std::int32_t Result = 0;
    for (const TGChannel* Channel : FChannels)
        Result = std::max(Result, Channel->GetTotalTime());
    return Result;
}

void TGAnimation::SetElapsedTime(std::int32_t Value) {
    const std::int32_t Total = GetTotalTime();
    std::int64_t Old;
    if (FLooped && Total > 0) {
        // Old is the previous time in the new lap's frame. With Total 1000, FElapsedTime 900 and
        // Value 1100, Old is -100 and the clock becomes 100. A negative Value wraps up: -300 gives
        // 700.
        Old = Value >= Total ? std::int64_t(FElapsedTime) - Total : FElapsedTime;
        FElapsedTime = std::int32_t((std::int64_t(Value) % Total + Total) % Total);
    } else {
        Old = FElapsedTime;
        FElapsedTime = Value;
    }
    const TGAnimationInternalLoop& Loop = FInternalLoop;
    // The counter only accumulates while the clock stays in the active range; leaving it or
    // switching the loop off resets it.
    if (!Loop.Active || Old < Loop.TimeFrom || Old > Loop.TimeTo) FInternalLoopCounter = 0;
    // Any move past TimeTo from at or before it wraps back, including a start before TimeFrom.
    // With a range of 200..500, Old 450 and a new time of 1300: Span is 300, Over is 800 and Turns
    // is 3. The clock becomes 400 and the counter rises by 3.
    if (Loop.Active && Old <= Loop.TimeTo && FElapsedTime > Loop.TimeTo) {
        const std::int64_t Span = std::int64_t(Loop.TimeTo) - Loop.TimeFrom;
        // A zero-length range pins the clock without counting turns.
        if (Span <= 0) {
            FElapsedTime = Loop.TimeFrom;
        } else {
            // As many whole turns as it takes to come back into the range, however far the clock
            // jumped, in one step.
            const std::int64_t Over = std::int64_t(FElapsedTime) - Loop.TimeTo;
            const std::int64_t Turns = (Over + Span - 1) / Span;
            FElapsedTime = std::int32_t(std::int64_t(FElapsedTime) - Turns * Span);
            FInternalLoopCounter = ClampToInt32(std::int64_t(FInternalLoopCounter) + Turns);
        }
    }
    // A channel may change the list while it updates (a hook of a descendant): walk a copy.
    const std::vector<TGChannel*> Channels = FChannels;
    for (TGChannel* Channel : Channels)
        if (IndexOf(Channel) >= 0) Channel->SetElapsedTime(FElapsedTime);
}

void TGAnimation::Update(float Interval) {
    TGAnimationComplicationTester::TestIfEnabled(this);
    const double Factor = FSpeedEnv->IsEmpty() ? 1 : FSpeedEnv->Evaluate();
    // Interval 1/60 s at speed 1 and factor 1 gives 16.67 ms, rounded to a whole step. A negative
    // speed or factor runs the clock backwards.
    const double Step = double(Interval) * FSpeed * Factor * 1000;
    // A damaged speed gives no step rather than an undefined one.
    const std::int64_t Delta = std::isfinite(Step) ? Round(std::clamp(Step, -2e9, 2e9)) : 0;
    SetElapsedTime(ClampToInt32(std::int64_t(FElapsedTime) + Delta));
    // Particles get the unscaled Interval, not the speed-adjusted step.
    UpdateParticles(Interval);
}

void TGAnimation::UpdateParticles(float Interval) {
    const std::vector<TGChannel*> Channels = FChannels;
    for (TGChannel* Channel : Channels)
        if (IndexOf(Channel) >= 0) Channel->UpdateParticles(Interval);
}

bool TGAnimation::IsFinished() {
    // An unlooped animation with no channels is finished as soon as its clock is at 0 or beyond.
    return !FLooped && FElapsedTime >= GetTotalTime();
}

void TGAnimation::Draw() {
    const std::vector<TGChannel*> Channels = FChannels;
    for (std::size_t I = 0; I < Channels.size(); ++I) {
        TGChannel* Channel = Channels[I];
        // Masks draw only their overlays in their own pass. A movie directly followed by a mask is
        // drawn through that mask; any other channel before a mask is drawn plainly.
        if (!Channel->GetVisible()) continue;
        if (Channel->GetIsMask()) {
            DrawAxisesOnly(Channel);
            continue;
        }
        TGChannel* Next = I + 1 < Channels.size() ? Channels[I + 1] : nullptr;
        if (Next && Next->GetIsMask() && dynamic_cast<TGMovie*>(Channel))
            DrawMasked(Channel, Next);
        else
            DrawChannel(Channel);
    }
}

// AfterChannelDraw pairs with BeforeChannelDraw even when drawing throws; the exception is then
// passed on.
void TGAnimation::DrawChannel(TGChannel* Channel) {
    BeforeChannelDraw(Channel);
    try {
        Channel->Draw();
    } catch (...) {
        AfterChannelDraw(Channel);
        throw;
    }
    AfterChannelDraw(Channel);
}

void TGAnimation::DrawAxisesOnly(TGChannel* Channel) {
    // A channel with neither overlay flag is skipped entirely. MaskRenderingStep is restored on
    // both the normal and the throwing path.
    if (!Channel->HasFlag(mfDrawFrame) && !Channel->HasFlag(mfDrawAxises)) return;
    const int Saved = MaskRenderingStep;
    MaskRenderingStep = 2;
    try {
        DrawChannel(Channel);
    } catch (...) {
        MaskRenderingStep = Saved;
        throw;
    }
    MaskRenderingStep = Saved;
}

bool TGAnimation::Hit(const TGVector& V) {
    if (!TGGraphic::Hit(V)) return false;
    return std::any_of(FChannels.begin(), FChannels.end(), [&V](TGChannel* Channel) {
        return Channel->GetVisible() && !Channel->GetIsMask() && Channel->Hit(V);
    });
}

bool TGAnimation::HasReferenceTo(const TGResource* Resource) const {
    return std::any_of(FChannels.begin(), FChannels.end(),
                       [Resource](const TGChannel* Channel) { return Channel->HasReferenceTo(Resource); });
}

void TGAnimation::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    // Once, before any lookup: loader threads read the registry while they load.
    static const bool ChannelClassesRegistered = (RegisterChannelClasses(), true);
    (void)ChannelClassesRegistered;
    // Loading replaces the previous channels instead of adding to them.
    Clear();
    FSpeed = XML.GetFloatAttrDef("Speed", 1);
    SetSpeedEnv(XML.GetStrAttrDef("SpeedEnv", ""));
    // OriginX, OriginY, Width and Height have no defaults, unlike the other attributes.
    FOrigin = {XML.GetFloatAttr("OriginX"), XML.GetFloatAttr("OriginY"), 0};
    SetExtent({XML.GetFloatAttr("Width"), XML.GetFloatAttr("Height"), 0});
    FLooped = XML.GetBoolAttrDef("Looped", false);
    FInternalLoop = TGAnimationInternalLoop::Make(XML.GetBoolAttrDef("InternalLoopActive", false),
                                                  XML.GetIntAttrDef("InternalLoopFrom", 0),
                                                  XML.GetIntAttrDef("InternalLoopTo", 0));
    // All Movie children come before all Channel children in list and drawing order, whatever
    // their order in the document.
    for (const char* Group : {"Movie", "Channel"})
        for (TGXMLNode* Node : XML.GetChilds(Group)) {
            const std::string& ClassId = Node->GetStrAttr("ClassId");
            // The channel stays in TGPtr until Add takes it, so a failing load frees it.
            TGPtr<TGChannel> Channel(TGChannel::GetClass(ClassId, nullptr));
            if (!Channel) throw Error(Format("Unknown movie class: %s", ClassId.c_str()));
            Channel->LoadFromXML(Resources, *Node);
            Add(Channel.release());
        }
    // The clock stands at 0 without updating the channels: a template neither clones pictures
    // nor starts sounds; its copies do when they are set or advanced.
    FElapsedTime = 0;
    FInternalLoopCounter = 0;
}

TGPtr<TGXMLNode> TGAnimation::SaveToXML() const {
    TGPtr<TGXMLNode> XML(new TGXMLNode("Animation"));
    XML->SetBoolAttr("InternalLoopActive", FInternalLoop.Active);
    XML->SetIntAttr("InternalLoopFrom", FInternalLoop.TimeFrom);
    XML->SetIntAttr("InternalLoopTo", FInternalLoop.TimeTo);
    XML->SetBoolAttr("Looped", FLooped);
    XML->SetFloatAttr("Speed", FSpeed);
    XML->SetStrAttr("SpeedEnv", GetSpeedEnv());
    XML->SetFloatAttr("OriginX", FOrigin.X);
    XML->SetFloatAttr("OriginY", FOrigin.Y);
    XML->SetFloatAttr("Width", FExtent.X);
    XML->SetFloatAttr("Height", FExtent.Y);
    // Children are written in list order, so a save and reload keeps the drawing order.
    for (const TGChannel* Channel : FChannels)
        XML->AddNode(Channel->SaveToXML());
    return XML;
}

void TGAnimation::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGAnimation>(Dest);
    TGGraphic::AssignTo(Dest);
    // Channels are cloned with Target as their owner before Add, so Insert does not need to re-own
    // them.
    Target->Clear();
    for (const TGChannel* Channel : FChannels)
        Target->Add(Channel->Clone(Target));
    Target->FLooped = FLooped;
    Target->FSpeed = FSpeed;
    FSpeedEnv->AssignTo(Target->FSpeedEnv);
    Target->FInternalLoop = FInternalLoop;
    Target->FElapsedTime = FElapsedTime;
    Target->FInternalLoopCounter = FInternalLoopCounter;
    // The clock and counter are copied first, so for a time inside the total this call sees no
    // move. Its effect is to bring the cloned channels to that time.
    Target->SetElapsedTime(FElapsedTime);
}

// Publishes the members to scripts; TotalTime, Count and InternalLoopCounter have no setter and
// are read-only.
TG_DEFINE_CLASS_DESC(TGAnimation,
                     B.Property("ElapsedTime", &TGAnimation::GetElapsedTime, &TGAnimation::SetElapsedTime)
                         .Property("TotalTime", &TGAnimation::GetTotalTime)
                         .Property("Speed", &TGAnimation::GetSpeed, &TGAnimation::SetSpeed)
                         .Property("SpeedEnv", &TGAnimation::GetSpeedEnv, &TGAnimation::SetSpeedEnv)
                         .Property("Looped", &TGAnimation::GetLooped, &TGAnimation::SetLooped)
                         .Property("Count", &TGAnimation::GetCount)
                         .Property("InternalLoopCounter", &TGAnimation::GetInternalLoopCounter)
                         .Method("GetChannel", &TGAnimation::GetChannel))
