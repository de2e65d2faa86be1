/*
 * Implements the audio resources: clamping helpers for the value types, loading of file bytes into
 * mixer handles, and creation of playback states. Loading goes through LoadHandle, which asks the
 * current device's mixer for a handle and wraps it in a shared TGSoundHandle made with that mixer.
 * GetState and StopAllInstances later check with PlaysOnDevice that the handle still belongs to
 * the device's mixer before they touch it. Each playback is a heap-allocated state registered with
 * the device's state collection, and it is a silent TGNullAudioState whenever the sound cannot
 * sound. Attributes travel through the "Audio" XML element, and AssignTo shares the loaded handle
 * instead of reloading.
 */
#include "UGSound.h"

#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGMixer.h"
#include "UGStream.h"
#include "UGUtils.h"

// Clamp keeps Value within 0..MaxVolume, so 150 becomes 100 and -5 becomes 0; the pan, frequency
// and polyphony helpers below work the same way with their own bounds.
TGVolume ClampVolume(int Value) {
    return Clamp(Value, 0, MaxVolume);
}

TGPan ClampPan(int Value) {
    return Clamp(Value, MinPan, MaxPan);
}

TGFreq ClampFreq(int Value) {
    return Clamp(Value, MinFreq, MaxFreq);
}

TGPolyphony ClampPolyphony(int Value) {
    return Clamp(Value, 0, MaxPolyphony);
}

// Each part is clamped into 0..100 before it is narrowed to uint8_t, so Create(300, -1) gives Mix
// 100 and Time 0 instead of a wrapped byte.
TGReverbValue TGReverbValue::Create(int AMix, int ATime) {
    return {TGReverbMix(Clamp(AMix, 0, 100)), TGReverbTime(Clamp(ATime, 0, 100))};
}

namespace {

// Every playback state, even a silent one, is registered with the device's collection, so with no
// device no state can be made and this raises.
TGAudioStateCollection& DeviceStates() {
    if (!AD) throw Error("There is no audio device");
    return *AD->GetAudioStates();
}

// A handle made by another device's mixer (a sound that outlived its device) cannot play here.
bool PlaysOnDevice(const std::shared_ptr<IGSoundHandle>& Handle) {
    // The dynamic_cast yields null for any other IGSoundHandle type, and such a handle then never
    // plays.
    const auto* Own = dynamic_cast<const TGSoundHandle*>(Handle.get());
    return Own && AD && Own->BelongsTo(AD->GetMixer());
}

// Loads through Load (a mixer call answering 0 on failure) into a handle of Type. No device, or
// the no-sound device's "not available", leave the sound silent; other failures raise.
template <typename F> std::shared_ptr<IGSoundHandle> LoadHandle(TGSoundHandleType Type, F&& Load) {
    if (!AD) return nullptr;
    // The mixer is read once here, and the same one both loads the data and is handed to the new
    // handle, so the handle is tied to the mixer that made it.
    const std::shared_ptr<TGMixer> Mixer = AD->GetSharedMixer();
    const TGMixerHandle Handle = Load(*Mixer);
    if (Handle == 0) {
        // mxeNotAvail is the no-sound device's answer, and treating it as silence lets the game
        // run without audio; any other error code raises BassError.
        if (TGMixer::GetLastError() == mxeNotAvail) return nullptr;
        throw BassError();
    }
    return std::make_shared<TGSoundHandle>(Mixer, Handle, Type);
}

} // namespace

// --- TGAudio --------------------------------------------------------------------------------

void TGAudio::Register() {
    // Both kinds share the "sfx" folder, and the extension decides whether a file becomes a
    // TGSound or a TGModMusic.
    RegisterResource<TGSound>("sfx", {".ogg", ".wav", ".mp3"});
    RegisterResource<TGModMusic>("sfx", {".mo3", ".xm", ".it"});
}

TGAudioState* TGAudio::GetState(TGVolumeController* Controller) {
    (void)Controller;
    // A bare TGAudio has no data, so its playback is always silent, but it still needs a device
    // through DeviceStates.
    return new TGNullAudioState(&DeviceStates());
}

void TGAudio::ImportAttributes(const TGXMLNode& Attributes) {
    (void)Attributes;
}

// --- TGSound --------------------------------------------------------------------------------

void TGSound::SetVolume(TGVolume Value) {
    FVolume = ClampVolume(Value);
}

void TGSound::SetPolyphony(TGPolyphony Value) {
    FPolyphony = ClampPolyphony(Value);
}

void TGSound::LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) {
    (void)Resources;
    const std::string Data = Stream.ReadAll();
    // The old handle is dropped first, so a load that raises or comes back silent leaves FHandle
    // null instead of keeping the previous data.
    FHandle.reset();
    // A 40000-byte file with LoadAsSample off reaches StreamThreshold (32768) and becomes a
    // stream; a 10000-byte file, or any file with LoadAsSample set, becomes a sample.
    if (!FLoadAsSample && Data.size() >= StreamThreshold)
        // The mixer decodes from its own copy of the bytes, so the handle need not keep them.
        FHandle = LoadHandle(shtStream,
                             [&](TGMixer& Mixer) { return Mixer.StreamCreate(Data.data(), Data.size()); });
    else
        FHandle = LoadHandle(shtSample, [&](TGMixer& Mixer) {
            // FPolyphony is passed to the mixer only here, so changing it after loading leaves the
            // loaded sample as it was.
            return Mixer.SampleLoad(Data.data(), Data.size(), FPolyphony & 0x7F);
        });
}

TGAudioState* TGSound::GetState(TGVolumeController* Controller) {
    TGAudioStateCollection& States = DeviceStates();
    // Volume 0, no data, or a handle from another device's mixer each give a silent state instead
    // of an error.
    if (FVolume == 0 || !FHandle || !PlaysOnDevice(FHandle)) return new TGNullAudioState(&States);
    TGMixer& Mixer = AD->GetMixer();
    TGMixerHandle Channel = FHandle->GetBassHandle();
    if (FHandle->GetSoundType() == shtSample) {
        // A sample handle is not a channel, so each playback asks the mixer for a channel of the
        // sample.
        Channel = Mixer.SampleGetChannel(Channel);
        if (Channel == 0) {
            const int Code = TGMixer::GetLastError();
            // No free channel (mxeNoChan) or a handle the mixer no longer knows (mxeHandle) only
            // makes this playback silent; any other code raises.
            if (Code != mxeNoChan && Code != mxeHandle) throw BassError();
            return new TGNullAudioState(&States);
        }
    }
    // A stream plays on its own handle, so all states of one stream drive the same channel, while
    // a sample's state gets the channel picked above.
    return new TGSoundState(&States, Mixer, Channel, FVolume, Controller, FHandle);
}

void TGSound::StopAllInstances() {
    if (!FHandle || !PlaysOnDevice(FHandle)) return;
    // A sample's handle is not a channel, as GetState shows, so samples and streams need different
    // mixer stop calls.
    if (FHandle->GetSoundType() == shtSample)
        AD->GetMixer().SampleStop(FHandle->GetBassHandle());
    else
        AD->GetMixer().ChannelStop(FHandle->GetBassHandle());
}

void TGSound::ImportAttributes(const TGXMLNode& Attributes) {
    // Other elements are ignored, each missing attribute falls back to the current value, and the
    // setters clamp whatever is read.
    if (Attributes.GetName() != "Audio") return;
    SetVolume(Attributes.GetIntAttrDef("Volume", FVolume));
    SetPolyphony(Attributes.GetIntAttrDef("Polyphony", FPolyphony));
    SetLoadAsSample(Attributes.GetBoolAttrDef("LoadAsSample", FLoadAsSample));
}

void TGSound::ExportAttributes(TGXMLNode& Attributes) const {
    Attributes.SetIntAttr("Volume", FVolume);
    Attributes.SetIntAttr("Polyphony", FPolyphony);
    Attributes.SetBoolAttr("LoadAsSample", FLoadAsSample);
}

void TGSound::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGSound>(Dest);
    inherited::AssignTo(Dest);
    Target->FVolume = FVolume;
    Target->FPolyphony = FPolyphony;
    Target->FReverb = FReverb;
    // Sharing FHandle means both resources play the same loaded data, and neither reloads.
    Target->FHandle = FHandle;
}

// --- TGModMusic -----------------------------------------------------------------------------

TGModMusic::TGModMusic(TGObject* AOwner) : TGSound(AOwner) {
    // A module is its own single channel, so polyphony is fixed at 1, and the SetPolyphony
    // override ignores any change.
    FPolyphony = 1;
}

void TGModMusic::LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) {
    (void)Resources;
    const std::string Data = Stream.ReadAll();
    FHandle.reset();
    // FReverbFX is reset together with the handle, so a failed or silent load never keeps the
    // reverb effect of the old data.
    FReverbFX = 0;
    FHandle = LoadHandle(shtMusic, [&](TGMixer& Mixer) { return Mixer.MusicLoad(Data.data(), Data.size()); });
    // The reverb effect is set up only when a mix is already configured at load time; a mix set
    // after loading leaves FReverbFX at 0.
    if (FHandle && FReverb.Mix != 0) FReverbFX = AD->GetMixer().ChannelSetReverb(FHandle->GetBassHandle());
}

TGAudioState* TGModMusic::GetState(TGVolumeController* Controller) {
    TGAudioStateCollection& States = DeviceStates();
    if (FVolume == 0 || !FHandle || !PlaysOnDevice(FHandle)) return new TGNullAudioState(&States);
    TGMixer& Mixer = AD->GetMixer();
    // The module is rewound to position {0, 0} for each new playback, because every playback
    // shares the module's one channel.
    Mixer.ChannelSetModulePosition(FHandle->GetBassHandle(), {0, 0});
    auto* State = new TGModMusicState(&States, Mixer, FHandle->GetBassHandle(), FVolume, Controller, FHandle,
                                      FReverbFX);
    State->SetReverb(FReverb);
    return State;
}

void TGModMusic::ImportAttributes(const TGXMLNode& Attributes) {
    if (Attributes.GetName() != "Audio") return;
    SetVolume(Attributes.GetIntAttrDef("Volume", FVolume));
    // Create clamps both parts, and a missing attribute keeps its current part.
    FReverb = TGReverbValue::Create(Attributes.GetIntAttrDef("ReverbMix", FReverb.Mix),
                                    Attributes.GetIntAttrDef("ReverbTime", FReverb.Time));
}

void TGModMusic::ExportAttributes(TGXMLNode& Attributes) const {
    Attributes.SetIntAttr("Volume", FVolume);
    Attributes.SetIntAttr("ReverbMix", FReverb.Mix);
    Attributes.SetIntAttr("ReverbTime", FReverb.Time);
}

void TGModMusic::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGModMusic>(Dest);
    inherited::AssignTo(Dest);
    // Volume, reverb and the handle come through TGSound::AssignTo, so only the reverb effect
    // handle is added here.
    Target->FReverbFX = FReverbFX;
}

// Scripts reach these through the TGAudio interface, so each resource kind's virtual overrides
// answer them.
TG_DEFINE_CLASS_DESC(TGAudio,
                     B.Property("Volume", &TGAudio::GetVolume, &TGAudio::SetVolume)
                         .Property("Polyphony", &TGAudio::GetPolyphony, &TGAudio::SetPolyphony)
                         .Property("LoadAsSample", &TGAudio::GetLoadAsSample, &TGAudio::SetLoadAsSample)
                         .Method("StopAllInstances", &TGAudio::StopAllInstances))

// A sound adds nothing that scripts reach to what every sound resource offers.
TG_DEFINE_CLASS_DESC(TGSound, B)
