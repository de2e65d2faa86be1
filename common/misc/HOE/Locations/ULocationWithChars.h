#pragma once
// Locations with characters: a character the player may talk to blinks softly (its alpha swings
// between 217 and 255 once a second) and opens a dialog when clicked. TLocationWithWatch is the
// location class of scenes where the pocket watch can be clicked; it plays as a location with
// characters until the watch's own behaviour joins it. Main thread only.

#include "ULocation.h"

class TLocationWithChars : public TLocation {
    TG_CLONABLE_CLASS(TLocationWithChars, TLocation)
    TG_CLASS_DESC()
    explicit TLocationWithChars(TGObject* AOwner = nullptr) : TLocation(AOwner) {}
    ~TLocationWithChars() override;

    // Queues a dialog with the character on the main channel.
    void CharClick(TGameObject* CharObj, const std::string& AvatarURL, const std::string& Text);
    // Starts blinking Obj (one that takes the mouse and does not blink already), stopping the
    // previous one first and restarting the timer.
    void Blink(TGameObject* Obj);
    // Stops any blinking; the object's alpha is 255 again.
    void Unblink();
    TGameObject* GetBlinkingObj() const { return FBlinkingObj; }

    // The location's update, then the blinking.
    void Update(int Elapsed) override;
    void StopCharactersBlinking() override { Unblink(); }

private:
    void OnBlinkingDestroyed(TGObject* Sender);
    void UnblinkFromScript(TGameObject* Obj) {
        (void)Obj;
        Unblink();
    }

    TGameObject* FBlinkingObj = nullptr;
    // Seconds since the blinking started.
    float FBlinkTimer = 0;
};

class TLocationWithWatch : public TLocationWithChars {
    TG_CLONABLE_CLASS(TLocationWithWatch, TLocationWithChars)
    explicit TLocationWithWatch(TGObject* AOwner = nullptr) : TLocationWithChars(AOwner) {}
};
