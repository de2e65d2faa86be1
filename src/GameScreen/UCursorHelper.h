#pragma once
// The cursor of play: every frame the helper looks at what the player holds and what the mouse is
// over and picks one handler, which makes its picture the game cursor (the cursor of the picture
// "GameArea" and the application's drawn cursor). With an empty hand the cursor is the pointer,
// the object's own cursor over an object that names one, or the act cursor over a hot spot. With
// an object in hand it is that object drawn over the hand or pointer, pulsating over a hot spot:
// in one way when the object can be used there, in another when it cannot, and with a zoom mark
// over a zoom spot.
//
// The helper reaches the game screen only through TCursorHost, so that it can run against a
// stand-in; TGameScreenCursorHost is the real one. Main thread only.

#include "UBaseLocation.h"
#include "UGObject.h"
#include "UPlayAids.h"

#include <memory>
#include <set>
#include <string>

class TGAnimation;
class TGGraphic;
class TGSymbol;
class TGWidget;
class TGameObject;
class TGameScreen;

// What the cursor needs of the game screen.
class TCursorHost {
public:
    virtual ~TCursorHost() = default;
    // The object the player holds; null when the hand is empty (no cursor object, or the pointer).
    virtual TGameObject* GetHeldObject() = 0;
    // The object under the mouse and where it lies (godtLocation for an object of the location);
    // null and godtNone when there is none.
    virtual TGameObject* GetObjectUnderMouse(TGameObjectDispositionType& Disposition) = 0;
    // Whether Item, held, can be used on Target (its inventory behaviour decides).
    virtual bool ConditionsMet(TGameObject* Item, TGameObject* Target) = 0;
    // The graphic of URL; null for an empty URL or one that names no graphic.
    virtual TGGraphic* FindGraphic(const std::string& URL) = 0;
    // The picture whose cursor is the game cursor; null when the window has none.
    virtual TGWidget* GetGameArea() = 0;
    // The application's drawn cursor; null without an application.
    virtual TGSymbol* GetAppCursor() = 0;
};

// The host over a game screen (which must outlive it) and the current profile.
class TGameScreenCursorHost : public TCursorHost {
public:
    explicit TGameScreenCursorHost(TGameScreen& AScreen) : FScreen(AScreen) {}
    TGameObject* GetHeldObject() override;
    TGameObject* GetObjectUnderMouse(TGameObjectDispositionType& Disposition) override;
    bool ConditionsMet(TGameObject* Item, TGameObject* Target) override;
    TGGraphic* FindGraphic(const std::string& URL) override;
    TGWidget* GetGameArea() override;
    TGSymbol* GetAppCursor() override;

private:
    TGameScreen& FScreen;
};

class TCursorHelper;

// One way of showing the cursor. Update makes the handler's picture the game cursor (the
// application draws it); Draw adds what the handler draws itself (nothing here).
class TCursorHandler : public TGObject {
    TG_CLASS(TCursorHandler, TGObject)
    // Host is not owned and must outlive the handler.
    TCursorHandler(TGObject* AOwner, TCursorHost& AHost) : TGObject(AOwner), FHost(AHost) {}

    // Elapsed: milliseconds since the last update.
    virtual void Update(int Elapsed) { (void)Elapsed; }
    virtual void Draw() {}

    // A persistent handler is kept by its helper for the game screen's lifetime: SetHandler
    // never frees it.
    bool Persistent = false;

protected:
    // Makes Graphic (null: none) the cursor of the game area and the application's cursor.
    void ShowCursor(TGGraphic* Graphic);
    // The graphic of URL; a URL that names none is a data error, told once per handler and URL.
    TGGraphic* CursorGraphic(const std::string& URL);
    // A data error, told once per handler and message.
    void ReportOnce(const std::string& Message);
    TCursorHost& GetHost() const { return FHost; }

private:
    TCursorHost& FHost;
    std::set<std::string> FReported;
};

// A handler that shows one picture, named by GetCursorGfxURL.
class TSimpleCursorHandler : public TCursorHandler {
    TG_CLASS(TSimpleCursorHandler, TCursorHandler)
    using TCursorHandler::TCursorHandler;

    void Update(int Elapsed) override;
    virtual std::string GetCursorGfxURL() const { return {}; }
};

// The empty hand.
class TPointerCursorHandler : public TSimpleCursorHandler {
    TG_CLASS(TPointerCursorHandler, TSimpleCursorHandler)
    using TSimpleCursorHandler::TSimpleCursorHandler;
    static constexpr const char* CCursorURL = "Cursors\\Pointer.ani";
    std::string GetCursorGfxURL() const override { return CCursorURL; }
};

// The empty hand over a hot spot.
class THotSpotCursorHandler : public TSimpleCursorHandler {
    TG_CLASS(THotSpotCursorHandler, TSimpleCursorHandler)
    using TSimpleCursorHandler::TSimpleCursorHandler;
    static constexpr const char* CCursorURL = "Cursors\\ActBlue.ani";
    std::string GetCursorGfxURL() const override { return CCursorURL; }
};

// The empty hand over an object that names its own cursor (CursorURL).
class TOverGameObjectCursorHandler : public TSimpleCursorHandler {
    TG_CLASS(TOverGameObjectCursorHandler, TSimpleCursorHandler)
    using TSimpleCursorHandler::TSimpleCursorHandler;
    // The object under the mouse; set by the helper before each update, not owned.
    TGameObject* GameObject = nullptr;
    std::string GetCursorGfxURL() const override;
};

// An object in hand. Unless the object asks for its own graphic as the whole cursor (FullCursor),
// the cursor is a private copy of the handler's animation whose channel 0 is the hand or pointer
// (its pivot is the hot spot) and whose channel 1 shows the held object, placed so that the centre
// of the object's opaque pixels lies on channel 0's position. That centre costs a hit test per
// pixel: it is found once per held object (and graphic) and kept.
class TBaseAttachedGameObjectCursorHandler : public TCursorHandler {
    TG_CLASS(TBaseAttachedGameObjectCursorHandler, TCursorHandler)
    TBaseAttachedGameObjectCursorHandler(TGObject* AOwner, TCursorHost& AHost, std::string AAnimationURL);

    void Update(int Elapsed) override;
    const std::string& GetAnimationURL() const { return FAnimationURL; }
    // The copy shown as the cursor; null before the first update with a held object.
    TGAnimation* GetCursorAnimation() const { return FCursor; }
    // The object the cursor was last made for (compared, never used: it may be gone).
    const TGameObject* GetCachedGameObject() const { return FCachedGameObject; }
    // How many times the opaque centre has been computed (once per held object).
    int GetCentreComputations() const { return FCentreComputations; }

    // The held object; set by the helper before each update, not owned.
    TGameObject* GameObject = nullptr;

private:
    // Gives channel 1 the held object's graphic and places it; tells the change to whoever shows
    // the cursor, so that their copies follow.
    void Attach(TGGraphic* ObjectGfx);

    std::string FAnimationURL;
    TGAnimation* FCursor = nullptr; // owned
    TGGraphic* FCursorSource = nullptr;
    const TGameObject* FCachedGameObject = nullptr;
    TGGraphic* FCachedGfx = nullptr;
    int FCentreComputations = 0;
};

class TAttachedGameObjectCursorHandler : public TBaseAttachedGameObjectCursorHandler {
    TG_CLASS(TAttachedGameObjectCursorHandler, TBaseAttachedGameObjectCursorHandler)
    static constexpr const char* CCursorURL = "Cursors\\GameObject.ani";
    TAttachedGameObjectCursorHandler(TGObject* AOwner, TCursorHost& AHost)
        : TBaseAttachedGameObjectCursorHandler(AOwner, AHost, CCursorURL) {}
};

// The held object over a hot spot on which it can be used.
class TCorrectHotSpotCursorHandler : public TBaseAttachedGameObjectCursorHandler {
    TG_CLASS(TCorrectHotSpotCursorHandler, TBaseAttachedGameObjectCursorHandler)
    static constexpr const char* CCursorURL = "Cursors\\GameObjectPulsating.ani";
    TCorrectHotSpotCursorHandler(TGObject* AOwner, TCursorHost& AHost)
        : TBaseAttachedGameObjectCursorHandler(AOwner, AHost, CCursorURL) {}
};

// The held object over a hot spot on which it cannot be used.
class TWrongHotSpotCursorHandler : public TBaseAttachedGameObjectCursorHandler {
    TG_CLASS(TWrongHotSpotCursorHandler, TBaseAttachedGameObjectCursorHandler)
    static constexpr const char* CCursorURL = "Cursors\\GameObjectWrongPulsating.ani";
    TWrongHotSpotCursorHandler(TGObject* AOwner, TCursorHost& AHost)
        : TBaseAttachedGameObjectCursorHandler(AOwner, AHost, CCursorURL) {}
};

// The held object over a zoom spot (an object whose cursor is the zoom cursor).
class TPuzzleHotSpotCursorHandler : public TBaseAttachedGameObjectCursorHandler {
    TG_CLASS(TPuzzleHotSpotCursorHandler, TBaseAttachedGameObjectCursorHandler)
    static constexpr const char* CCursorURL = "Cursors\\GameObjectZoom.ani";
    TPuzzleHotSpotCursorHandler(TGObject* AOwner, TCursorHost& AHost)
        : TBaseAttachedGameObjectCursorHandler(AOwner, AHost, CCursorURL) {}
};

// Chooses the cursor every frame; the game screen's cursor aid. It starts without a handler and
// picks one on the first update; the handlers of every kind are made at construction, owned and
// persistent.
class TCursorHelper : public TGObject, public TFrameAid {
    TG_CLASS(TCursorHelper, TGObject)
    // The cursor of zoom spots: an object carrying it turns the held object's cursor into the
    // puzzle one.
    static constexpr const char* CZoomCursorURL = "Cursors\\Zoom.ani";

    explicit TCursorHelper(std::unique_ptr<TCursorHost> AHost, TGObject* AOwner = nullptr);
    ~TCursorHelper() override;

    // Chooses the handler for what is held and what is under the mouse, then updates it.
    void Update(int Elapsed) override;
    void Draw() override;

    TCursorHandler* GetHandler() const { return FHandler; }
    // Makes Value the current handler. The one before is freed when it is not persistent and
    // the helper owns it; any other stays with its owner.
    void SetHandler(TCursorHandler* Value);
    TCursorHost& GetHost() const { return *FHost; }

    TPointerCursorHandler* GetPointerHandler() const { return FPointerHandler; }
    THotSpotCursorHandler* GetHotSpotCursorHandler() const { return FHotSpotCursorHandler; }
    TOverGameObjectCursorHandler* GetOverGameObjectHandler() const { return FOverGameObjectHandler; }
    TAttachedGameObjectCursorHandler* GetAttachedGameObjectCursorHandler() const {
        return FAttachedGameObjectCursorHandler;
    }
    TCorrectHotSpotCursorHandler* GetCorrectHotSpotCursorHandler() const {
        return FCorrectHotSpotCursorHandler;
    }
    TWrongHotSpotCursorHandler* GetWrongHotSpotCursorHandler() const { return FWrongHotSpotCursorHandler; }
    TPuzzleHotSpotCursorHandler* GetPuzzleHotSpotCursorHandler() const { return FPuzzleHotSpotCursorHandler; }

private:
    // The handler for this frame.
    TCursorHandler* ChooseHandler();

    std::unique_ptr<TCursorHost> FHost;
    TCursorHandler* FHandler = nullptr;
    TPointerCursorHandler* FPointerHandler;
    THotSpotCursorHandler* FHotSpotCursorHandler;
    TOverGameObjectCursorHandler* FOverGameObjectHandler;
    TAttachedGameObjectCursorHandler* FAttachedGameObjectCursorHandler;
    TCorrectHotSpotCursorHandler* FCorrectHotSpotCursorHandler;
    TWrongHotSpotCursorHandler* FWrongHotSpotCursorHandler;
    TPuzzleHotSpotCursorHandler* FPuzzleHotSpotCursorHandler;
};

// The cursor aid of Screen (which must outlive it): a helper over TGameScreenCursorHost.
std::unique_ptr<TCursorHelper> MakeGameScreenCursor(TGameScreen& Screen);
