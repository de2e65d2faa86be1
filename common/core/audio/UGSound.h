#pragma once
// Sound resources: the loaded data of a sound file (".ogg", ".wav", ".mp3") or a tracker module
// (".mo3", ".xm", ".it"), and the value types of the audio subsystem. A resource only holds the
// data; every playback is an audio state (UGAudioState) that GetState creates.
//
// Loading runs on the resource loader threads: it only decodes or copies the file into the
// mixer, whose loading calls are thread-safe. Playback belongs to the main thread.

#include "UGClassDesc.h"
#include "UGResource.h"

#include <cstdint>
#include <memory>

class TGAudioState;
class TGVolumeController;
class IGSoundHandle;
class TGMixer;

// Volumes 0..100; pans -100 (left) .. 100 (right); frequencies 100..100000 Hz; polyphony
// 0..10 playbacks of one sample at a time. Plain integers, so that a value from data that is out
// of range can be clamped by the setters instead of wrapping.
using TGVolume = int;
using TGPan = int;
using TGFreq = int;
using TGPolyphony = int;
using TGReverbMix = std::uint8_t;  // 0..100
using TGReverbTime = std::uint8_t; // 0..100

constexpr TGVolume MaxVolume = 100;
constexpr TGPan MinPan = -100;
constexpr TGPan MaxPan = 100;
constexpr TGFreq MinFreq = 100;
constexpr TGFreq MaxFreq = 100000;
constexpr TGPolyphony MaxPolyphony = 10;

TGVolume ClampVolume(int Value);
TGPan ClampPan(int Value);
TGFreq ClampFreq(int Value);
TGPolyphony ClampPolyphony(int Value);

// The reverb setting of module music: how much of it (Mix) and how long it rings (Time), both
// 0..100. It travels as one 16-bit value with Mix in the low byte. (TGReverb is the mixer's
// reverb effect itself.)
struct TGReverbValue {
    TGReverbMix Mix = 0;
    TGReverbTime Time = 0;

    // Clamps both into 0..100.
    static TGReverbValue Create(int AMix, int ATime);
    static TGReverbValue FromWord(std::uint16_t Value) { return Create(Value & 0xFF, Value >> 8); }
    std::uint16_t ToWord() const { return std::uint16_t(Mix | (Time << 8)); }
    friend bool operator==(const TGReverbValue&, const TGReverbValue&) = default;
};

enum TGSlideType { stFreq = 0, stVolume = 1, stPan = 2 };
// A set of TGSlideType: bit 0 frequency, bit 1 volume, bit 2 pan.
using TGSlideTypes = std::uint8_t;
constexpr TGSlideTypes SlideBit(TGSlideType Type) {
    return TGSlideTypes(1u << Type);
}

enum TGSoundHandleType { shtSample = 0, shtStream = 1, shtMusic = 2 };

// Sounds at least this long (in file bytes) are streamed from memory unless marked
// LoadAsSample; shorter ones are decoded once into a sample that can play many times at once.
constexpr std::size_t StreamThreshold = 32768;

// What every sound resource offers: its attributes and new playbacks.
class TGAudio : public TGResource {
    TG_CLONABLE_CLASS(TGAudio, TGResource)
    TG_CLASS_DESC()
    explicit TGAudio(TGObject* AOwner = nullptr) : TGResource(AOwner) {}

    // Makes ".ogg", ".wav", ".mp3" sounds and ".mo3", ".xm", ".it" modules resources of the
    // "sfx" folder.
    static void Register();

    virtual TGVolume GetVolume() const { return 0; }
    virtual TGReverbValue GetReverb() const { return {}; }
    virtual TGPolyphony GetPolyphony() const { return 0; }
    virtual bool GetLoadAsSample() const { return false; }
    virtual void SetVolume(TGVolume Value) { (void)Value; }
    virtual void SetReverb(TGReverbValue Value) { (void)Value; }
    virtual void SetPolyphony(TGPolyphony Value) { (void)Value; }
    virtual void SetLoadAsSample(bool Value) { (void)Value; }
    // A new playback under Controller (the device's sound or music volume), owned by the
    // device's state collection and stopped until restarted. A sound that cannot sound (volume 0,
    // no data, no free playback) gives a silent state that reads as stopped. Needs AD.
    virtual TGAudioState* GetState(TGVolumeController* Controller);
    // Stops every playback of this sound.
    virtual void StopAllInstances() {}

    // The "Audio" element of the depository's attribute table.
    void ImportAttributes(const TGXMLNode& Attributes) override;
    virtual void ExportAttributes(TGXMLNode& Attributes) const { (void)Attributes; }
};

class TGSound : public TGAudio {
    TG_CLONABLE_CLASS(TGSound, TGAudio)
    TG_CLASS_DESC()
    explicit TGSound(TGObject* AOwner = nullptr) : TGAudio(AOwner) {}

    TGVolume GetVolume() const override { return FVolume; }
    TGReverbValue GetReverb() const override { return FReverb; }
    TGPolyphony GetPolyphony() const override { return FPolyphony; }
    bool GetLoadAsSample() const override { return FLoadAsSample; }
    // The setters clamp into the ranges above.
    void SetVolume(TGVolume Value) override;
    void SetReverb(TGReverbValue Value) override { FReverb = Value; }
    void SetPolyphony(TGPolyphony Value) override;
    void SetLoadAsSample(bool Value) override { FLoadAsSample = Value; }
    TGAudioState* GetState(TGVolumeController* Controller) override;
    void StopAllInstances() override;

    // Reads the whole file: a sample when it is short or LoadAsSample is set, else a stream.
    // Data the mixer rejects raises "Bass error #%d: %s"; on the no-sound device (or with no
    // device at all) the sound stays silent.
    void LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) override;
    // "Volume", "Polyphony", "LoadAsSample"; missing ones keep their values.
    void ImportAttributes(const TGXMLNode& Attributes) override;
    void ExportAttributes(TGXMLNode& Attributes) const override;
    // Copies the attributes and shares the loaded data.
    void AssignTo(TGObject* Dest) const override;

    // The loaded data; null while silent.
    const std::shared_ptr<IGSoundHandle>& GetHandle() const { return FHandle; }

protected:
    TGVolume FVolume = 100;
    TGPolyphony FPolyphony = MaxPolyphony;
    TGReverbValue FReverb;
    std::shared_ptr<IGSoundHandle> FHandle;
    bool FLoadAsSample = false;
};

// Tracker module music. One playback at a time: the module is its own channel.
class TGModMusic : public TGSound {
    TG_CLONABLE_CLASS(TGModMusic, TGSound)
    explicit TGModMusic(TGObject* AOwner = nullptr);

    void SetPolyphony(TGPolyphony Value) override { (void)Value; }
    TGAudioState* GetState(TGVolumeController* Controller) override;
    // A module the mixer cannot read raises "Bass error #%d: %s"; on the no-sound device the
    // module stays silent, like a sound.
    void LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) override;
    // "Volume", "ReverbMix", "ReverbTime".
    void ImportAttributes(const TGXMLNode& Attributes) override;
    void ExportAttributes(TGXMLNode& Attributes) const override;
    void AssignTo(TGObject* Dest) const override;

    std::uint32_t GetReverbFX() const { return FReverbFX; }

private:
    std::uint32_t FReverbFX = 0;
};
