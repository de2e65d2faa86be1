#pragma once
// What the flow states ask of the rest of the game, through two narrow interfaces with null
// defaults, so that the flow needs none of the classes behind them and tests can watch every
// request:
// - TFlowLocation: the location that owns a flow control (its animations, its interaction script,
//   its keys, its characters). The location class implements it beside its own base; a flow
//   control whose owner does not gets the null location.
// - TFlowServices: the game screen and the play aids (the speech queue, positions and bubble, the
//   voice-over manager, the dialog window, the hint raven, the player's cheats). The game screen
//   installs it while a profile is played (SetFlowServices); until then the null implementation
//   refuses what can be refused, so that no step ever waits for a subject that is not there.
// The player's cursor and the held item's return go through the behaviours' services
// (UBehaviorServices.h). Main thread only.

#include <functional>
#include <string>

class TGObject;
class TGameObject;

class TFlowLocation {
public:
    virtual ~TFlowLocation() = default;

    // The location's name, for messages.
    virtual std::string GetFlowLocationName() const = 0;
    // Starts the location's animation of that name, shown from this frame on, and answers it
    // while it plays: its destruction (NotifyDestroy) tells that it has ended and been removed.
    // Null when the location has no such animation.
    virtual TGObject* PlayFlowAnimation(const std::string& Name) = 0;
    // The animation of that name among the location's active animations; null when none plays.
    virtual TGObject* FindFlowAnimation(const std::string& Name) = 0;
    // The script evaluated before a left click on an object reaches the behaviours; a result of
    // false ends the click there. Empty: none.
    virtual std::string GetInteractionScript() const = 0;
    // A key pressed while the location is played (a virtual-key code).
    virtual void FlowKeyDown(int Key) = 0;
    // Stops any blinking of the location's characters.
    virtual void StopCharactersBlinking() = 0;
};

// No animations, no interaction script, keys go nowhere; its name is empty.
class TNullFlowLocation final : public TFlowLocation {
public:
    std::string GetFlowLocationName() const override { return {}; }
    TGObject* PlayFlowAnimation(const std::string&) override { return nullptr; }
    TGObject* FindFlowAnimation(const std::string&) override { return nullptr; }
    std::string GetInteractionScript() const override { return {}; }
    void FlowKeyDown(int) override {}
    void StopCharactersBlinking() override {}
};

// The location behind Owner (the owner of a flow control): Owner itself when its class implements
// TFlowLocation, else the null location.
TFlowLocation& FlowLocationOf(TGObject* Owner);

// Told by the speech bubble when it hides.
class TSpeechBubbleListener {
public:
    virtual ~TSpeechBubbleListener() = default;
    virtual void SpeechBubbleHidden() = 0;
};

class TFlowServices {
public:
    virtual ~TFlowServices() = default;

    // --- Speech: the current location's speech queue and positions, the game screen's bubble and
    // voice-over manager ------------------------------------------------------------------------

    // Whether the speech queue takes the cue (Position, Cue); it then holds it until
    // RemoveSpeechCue.
    virtual bool AcceptSpeechCue(const std::string& Position, const std::string& Cue) = 0;
    virtual void RemoveSpeechCue(const std::string& Position, const std::string& Cue) = 0;
    // Whether the speech position registry knows Position.
    virtual bool HasSpeechPosition(const std::string& Position) = 0;
    // Shows the bubble at the position's root point with its orientation, avatar name and image,
    // with Text, on top of the game screen's children; Listener is told once when it hides, unless
    // detached before. False when no bubble could be shown.
    virtual bool ShowSpeechBubble(const std::string& Position, const std::string& Text,
                                  TSpeechBubbleListener* Listener) = 0;
    // Listener is told nothing more.
    virtual void DetachSpeechBubble(TSpeechBubbleListener* Listener) = 0;
    // Plays the voice-over of Cue and answers the playing sound: its destruction tells its end.
    // Null when the cue has none (or voice-overs are off).
    virtual TGObject* PlayVoiceover(const std::string& Cue) = 0;
    // Fades a playing voice-over out over Milliseconds.
    virtual void FadeOutVoiceover(TGObject* Sound, int Milliseconds) = 0;

    // --- The dialog window ------------------------------------------------------------------

    // Shows the modal dialog with the character's caption, the avatar picture and Text. OnClosed
    // runs once when the player closes it. False when no dialog could be shown (OnClosed never
    // runs then).
    virtual bool ShowDialog(TGameObject* CharObj, const std::string& AvatarURL, const std::string& Text,
                            std::function<void()> OnClosed) = 0;

    // --- The hint raven ---------------------------------------------------------------------

    // Whether the raven is free or away without the lamp (nothing to wait for).
    virtual bool IsRavenIdle() = 0;

    // --- The player's cheats ----------------------------------------------------------------

    virtual bool IsCheatMode() = 0;
    // Empties the cursor without returning the held item to the inventory.
    virtual void ResetCursor() = 0;
    // Presses the lamp's game object, if the lamp has one.
    virtual void PressLampObject() = 0;
    // Presses every item of every inventory group, in order.
    virtual void PressInventoryItems() = 0;
    virtual int GetHintCount() = 0;
    virtual void AddHint() = 0;
};

// Accepts no speech cue and knows no position, shows no bubble, dialog or voice-over, has a raven
// that is always idle, and no cheats.
class TNullFlowServices final : public TFlowServices {
public:
    bool AcceptSpeechCue(const std::string&, const std::string&) override { return false; }
    void RemoveSpeechCue(const std::string&, const std::string&) override {}
    bool HasSpeechPosition(const std::string&) override { return false; }
    bool ShowSpeechBubble(const std::string&, const std::string&, TSpeechBubbleListener*) override {
        return false;
    }
    void DetachSpeechBubble(TSpeechBubbleListener*) override {}
    TGObject* PlayVoiceover(const std::string&) override { return nullptr; }
    void FadeOutVoiceover(TGObject*, int) override {}
    bool ShowDialog(TGameObject*, const std::string&, const std::string&, std::function<void()>) override {
        return false;
    }
    bool IsRavenIdle() override { return true; }
    bool IsCheatMode() override { return false; }
    void ResetCursor() override {}
    void PressLampObject() override {}
    void PressInventoryItems() override {}
    int GetHintCount() override { return 0; }
    void AddHint() override {}
};

// The services the flow states use now: the installed ones, else the null implementation.
TFlowServices& GetFlowServices();
// Installs Services (not owned; null puts the null implementation back) and answers the ones
// installed before (null when it was the null implementation).
TFlowServices* SetFlowServices(TFlowServices* Services);
