#pragma once
// What every game screen has: the window in which a location is played, its state queue, the
// active location, where the mouse is (over the location or the interface) and which object it
// is over, the object a press went down on, and the flights of picked objects. Main thread only.

#include "UBaseLocation.h"
#include "UFadeWindow.h"

#include <cstdint>

class TFlyingControl;
class TGameObject;
class TGameScreenStateQueue;
class TLocation;

// Where a screen point is.
enum TPointDispositionType : std::uint8_t { pdtLocation, pdtInterface, pdtItems, pdtTools };

class TBaseGameScreen : public TFadeWindow {
    TG_CLASS(TBaseGameScreen, TFadeWindow)
    explicit TBaseGameScreen(TGObject* AOwner = nullptr);
    ~TBaseGameScreen() override;

    // The fade and the window; then the state queue (refilled with normal play whenever it is
    // empty, before and after), the mouse's disposition, the object under the mouse (its
    // location behaviour hears the mouse enter and leave) and the flights.
    void Update(float Interval) override;

    // Where P is, and which object of the location or of the interface is there.
    virtual TPointDispositionType GetDispositionAt(TGPoint P) = 0;
    virtual TGameObject* GetObjectAt(TGPoint P, TGameObjectDispositionType& Disposition) = 0;

    TLocation* GetActiveLocation() const { return FActiveLocation; }
    TGameScreenStateQueue* GetStateQueue() const { return FStateQueue; }
    TFlyingControl* GetFlyingControl() const { return FFlyingControl; }
    TPointDispositionType GetMouseDisposition() const { return FMouseDisposition; }
    TGameObject* GetMouseCaptureObject() const { return FMouseCaptureObject; }
    TGameObjectDispositionType GetMouseCaptureObjectDisposition() const {
        return FMouseCaptureObjectDisposition;
    }
    TGameObject* GetMouseDownObject() const { return FMouseDownObject; }
    bool GetIsUnloading() const { return FIsUnloading; }
    // The mouse position in screen pixels.
    TGPoint GetCursorPos() const;
    int GetCursorX() const { return GetCursorPos().X; }
    int GetCursorY() const { return GetCursorPos().Y; }

    // A press on Object in the location goes to the head of its main flow channel; the release
    // that follows goes there with the same object.
    void GameObjectMouseDown(TGameObject* Object, TGMouseButton Button);
    void GameObjectMouseUp(TGMouseButton Button);

protected:
    // Normal play: a new state of the game's own kind at the queue's tail.
    virtual void PushCommonState() = 0;
    // Initialize: nothing here; the constructor calls it last.
    virtual void Initialize() {}
    // Updates the object under the mouse.
    void UpdateMouseCapture();
    // The mouse's disposition and the object under it, for the mouse where it is now.
    void RefreshMouse();
    // The screen's reference to Object (the capture, the pressed object, the active location) is
    // dropped when Object is freed.
    void Watch(TGObject* Object);

    bool FIsUnloading = false;
    TGameScreenStateQueue* FStateQueue;
    TLocation* FActiveLocation = nullptr;
    TPointDispositionType FMouseDisposition = pdtLocation;
    TGameObject* FMouseCaptureObject = nullptr;
    TGameObjectDispositionType FMouseCaptureObjectDisposition = godtNone;
    TGameObject* FMouseDownObject = nullptr;
    // Made by the game's screen, which is the flights' host.
    TFlyingControl* FFlyingControl = nullptr;

private:
    // Objects the screen refers to may be freed by scripts: the references are dropped then.
    void OnReferencedObjectDestroyed(TGObject* Sender);
};
