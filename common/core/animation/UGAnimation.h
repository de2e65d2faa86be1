#pragma once
// Animations: the ".ani" resource, a stack of channels on one millisecond clock. The clock may
// loop as a whole, loop an inner range until the range is switched off, and run at a speed given
// by a constant and an expression evaluated at every update. An animation resource is a
// template: whoever shows it clones it (through a symbol) and advances the clone.

#include "UGChannel.h"
#include "UGClassDesc.h"
#include "UGGraphic.h"
#include "UGMathScript.h"

#include <cstdint>
#include <string>
#include <vector>

// The inner loop's range in milliseconds.
struct TGAnimationInternalLoop {
    std::int32_t TimeFrom = 0;
    std::int32_t TimeTo = 0;
    bool Active = false;

    // Raises "TimeTo less than TimeFrom" for a range that ends before it starts.
    static TGAnimationInternalLoop Make(bool Active, std::int32_t TimeFrom, std::int32_t TimeTo);
    friend bool operator==(const TGAnimationInternalLoop&, const TGAnimationInternalLoop&) = default;
};

class TGAnimation : public TGGraphic, public IGMathExecutor {
    TG_CLONABLE_CLASS(TGAnimation, TGGraphic)
    TG_CLASS_DESC()
    explicit TGAnimation(TGObject* AOwner = nullptr);
    ~TGAnimation() override;

    // Makes ".ani" documents resources of the "gfx" folder and registers the channel classes.
    static void Register();
    // The channel classes documents may name; done by Register and before the first document
    // loads, and safe to repeat.
    static void RegisterChannelClasses();
    static std::vector<std::string> GetExtensions() { return {".ani"}; }

    // Channels, drawn in list order; the animation owns them.
    void Add(TGChannel* Channel);
    void Insert(int Index, TGChannel* Channel);
    // Takes the channel out and frees it.
    void Remove(TGChannel* Channel);
    void Clear();
    int GetCount() const { return int(FChannels.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TGChannel* GetChannel(int Index) const;
    int IndexOf(const TGChannel* Channel) const;

    std::int32_t GetElapsedTime() const { return FElapsedTime; }
    // Moves the clock to Value: a looped animation wraps, the inner loop pulls the clock back
    // while it was inside the range; every channel is brought to the new time.
    void SetElapsedTime(std::int32_t Value);
    // The latest term time of all sequences of all channels.
    std::int32_t GetTotalTime() const;
    float GetSpeed() const { return FSpeed; }
    void SetSpeed(float Value) { FSpeed = Value; }
    // The speed expression ("" for none); its errors raise the engine error.
    const std::string& GetSpeedEnv() const { return FSpeedEnv->GetAsString(); }
    void SetSpeedEnv(std::string_view Value);
    bool GetLooped() const { return FLooped; }
    void SetLooped(bool Value) { FLooped = Value; }
    const TGAnimationInternalLoop& GetInternalLoop() const { return FInternalLoop; }
    void SetInternalLoop(const TGAnimationInternalLoop& Value) { FInternalLoop = Value; }
    // How many times the inner loop wrapped since the clock entered it.
    std::int32_t GetInternalLoopCounter() const { return FInternalLoopCounter; }

    // Advances the clock by Interval seconds times the speed and the expression's value,
    // rounded to whole milliseconds. With the application's TestAnimationsComplication on, the
    // complexity tester sees the animation first.
    void Update(float Interval) override;
    void UpdateParticles(float Interval);
    // Never when looped; else once the clock reached the total time.
    bool IsFinished() override;

    void Draw() override;
    using TGGraphic::Draw;
    // A channel between the hooks; AfterChannelDraw runs also when drawing fails.
    void DrawChannel(TGChannel* Channel);
    // Channel multiplied by the colour and alpha of Mask where they overlap.
    void DrawMasked(TGChannel* Channel, TGChannel* Mask);
    // Only the design overlays of Channel, when it shows any.
    void DrawAxisesOnly(TGChannel* Channel);

    // Inside the graphic's rectangle and on a visible channel that is not a mask.
    bool Hit(const TGVector& V) override;
    using TGGraphic::Hit;
    // Whether any sequence of any channel holds Resource.
    bool HasReferenceTo(const TGResource* Resource) const;

    // <Animation Speed= SpeedEnv= OriginX= OriginY= Width= Height= Looped= InternalLoopActive=
    // InternalLoopFrom= InternalLoopTo=> with "Movie" and "Channel" children. An unknown class
    // raises "Unknown movie class: %s"; an inner loop that ends before it starts raises "TimeTo
    // less than TimeFrom".
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    // Clones every channel; copies the loop, speed and expression, then sets the clock.
    void AssignTo(TGObject* Dest) const override;
    // The speed expression's identifiers: "T" is the elapsed part of the total time (0 without
    // terms) and "Env" the piecewise-linear envelope; the particle emitters' identifiers raise
    // "Unexpected script executor".
    double OnFunction(TGMathIdentifier Identifier, std::span<const double> Args) override;

protected:
    // Hooks for descendants; they do nothing here.
    virtual void ChannelMoved() {}
    virtual void ChannelRemoved() {}
    virtual void ChannelAdded(TGChannel* Channel) { (void)Channel; }
    virtual void BeforeChannelDraw(TGChannel* Channel) { (void)Channel; }
    virtual void AfterChannelDraw(TGChannel* Channel) { (void)Channel; }

    void OwnedObjectDestroyed(TGObject* Object) override;

    // The channel's extent at its time in clip space, widened to whole pixels of the viewport
    // and limited to the screen; false when nothing of it is on screen.
    bool MaskRect(TGChannel* Channel, TGRectFloat& Rect) const;

private:
    std::int32_t FInternalLoopCounter = 0;
    TGAnimationInternalLoop FInternalLoop;
    std::int32_t FElapsedTime = 0;
    std::vector<TGChannel*> FChannels;
    float FSpeed = 1;
    TGMathScript* FSpeedEnv;
    bool FLooped = false;
};
