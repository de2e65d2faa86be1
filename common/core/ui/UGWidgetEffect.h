#pragma once
// Widget effects: the animations that play a widget's show or hide transition. The widget owns
// one template per kind; each transition plays a fresh clone of it through the widget's effect
// symbol. Its LiveWidget channels draw the widget itself (with its subtree) under the channel's
// placement, alpha and colour, so an effect can fade, slide or scale a whole panel.

#include "UGAnimation.h"
#include "UGMovie.h"
#include "UGWidget.h"

class TGSymbol;

class TGWidgetEffect : public TGAnimation {
    TG_CLONABLE_CLASS(TGWidgetEffect, TGAnimation)
    explicit TGWidgetEffect(TGObject* AOwner = nullptr) : TGAnimation(AOwner) {}

    TGWidgetEffectKind GetKind() const { return FKind; }
    void SetKind(TGWidgetEffectKind Value) { FKind = Value; }
    TGWidget* GetWidget() const { return FWidget; }
    // Gives Widget to every LiveWidget channel, now and to those added later. Not owning: the
    // playing instance belongs to the widget it draws.
    void SetWidget(TGWidget* Widget);
    // The destination takes the same widget before the channels are copied, so that they know it.
    void AssignTo(TGObject* Dest) const override;

protected:
    void ChannelAdded(TGChannel* Channel) override;
    // Around each channel: the device matrix is saved; a LiveWidget channel is drawn relative to
    // its rest pose (time 0 for a hide, the total time for a show; none in DesignMode), so that a
    // show ends and a hide starts with the widget exactly where it normally is.
    void BeforeChannelDraw(TGChannel* Channel) override;
    void AfterChannelDraw(TGChannel* Channel) override;

private:
    TGWidgetEffectKind FKind = weShow;
    TGWidget* FWidget = nullptr;
};

// A channel that draws a widget and its subtree under the channel's transform, tint, blending and
// texture filter. Documents name it "LiveWidget".
class TGLiveWidget : public TGMovie {
    TG_CLONABLE_CLASS(TGLiveWidget, TGMovie)
    explicit TGLiveWidget(TGObject* AOwner = nullptr) : TGMovie(AOwner) {}

    // Registers the channel class; safe to repeat.
    static void Register();

    TGWidget* GetWidget() const { return FWidget; }
    void SetWidget(TGWidget* Widget) { FWidget = Widget; }

    // The widget's size; raises the engine error (empty message) without a widget.
    TGVector GetExtent(std::int32_t Time) const override;
    // The widget (not while only design overlays are drawn), then the overlays. Raises the engine
    // error (empty message) without a widget.
    void Draw() override;
    // The widget's own content is held still: the effect, not the widget's clock, moves it.
    void Update() override;

private:
    TGWidget* FWidget = nullptr;
};

// Shifts the X and Y terms of every movie channel of Symbol's instance (when it is an animation)
// so that the first LiveWidget channel's pivot offset at time 0 is taken out: authors place the
// widget channel by its pivot, the widget itself stays at its own Left and Top.
void FixPositionsInEffect(TGWidget* Widget, TGSymbol* Symbol);
