#include "UCursorHelper.h"

#include "UBehaviorServices.h"
#include "UGAnimation.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGLivePicture.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameScreen.h"
#include "UPlayer.h"

#include <cmath>

// --- The game screen as host ---------------------------------------------------------------------

TGameObject* TGameScreenCursorHost::GetHeldObject() {
    TGameObject* Held = CurrentPlayer ? CurrentPlayer->GetCursor() : nullptr;
    return IsEmptyHand(Held) ? nullptr : Held;
}

TGameObject* TGameScreenCursorHost::GetObjectUnderMouse(TGameObjectDispositionType& Disposition) {
    Disposition = FScreen.GetMouseCaptureObjectDisposition();
    TGameObject* Object = FScreen.GetMouseCaptureObject();
    if (!Object) Disposition = godtNone;
    return Object;
}

bool TGameScreenCursorHost::ConditionsMet(TGameObject* Item, TGameObject* Target) {
    return Item && Target && InventoryBehaviors && GetInventoryBehavior(Item)->ConditionsMet(Item, Target);
}

TGGraphic* TGameScreenCursorHost::FindGraphic(const std::string& URL) {
    return FScreen.FindGraphic(URL);
}

TGWidget* TGameScreenCursorHost::GetGameArea() {
    return FScreen.FindWidget("GameArea");
}

TGSymbol* TGameScreenCursorHost::GetAppCursor() {
    return App ? App->GetCursor() : nullptr;
}

// --- Handlers ------------------------------------------------------------------------------------

void TCursorHandler::ShowCursor(TGGraphic* Graphic) {
    if (TGWidget* Area = FHost.GetGameArea()) Area->SetCursor(Graphic);
    // Setting the graphic also tells the application that code chose the cursor for this frame,
    // even when it is the same graphic as before (which keeps its running copy).
    if (TGSymbol* Cursor = FHost.GetAppCursor()) Cursor->SetGraphic(Graphic);
}

TGGraphic* TCursorHandler::CursorGraphic(const std::string& URL) {
    if (URL.empty()) return nullptr;
    TGGraphic* Graphic = FHost.FindGraphic(URL);
    if (!Graphic) ReportOnce("Cursor picture \"" + URL + "\" not found");
    return Graphic;
}

void TCursorHandler::ReportOnce(const std::string& Message) {
    if (FReported.insert(Message).second) ReportDataError(Message);
}

void TSimpleCursorHandler::Update(int Elapsed) {
    (void)Elapsed;
    ShowCursor(CursorGraphic(GetCursorGfxURL()));
}

std::string TOverGameObjectCursorHandler::GetCursorGfxURL() const {
    return GameObject ? GameObject->GetCursorURL() : std::string();
}

TBaseAttachedGameObjectCursorHandler::TBaseAttachedGameObjectCursorHandler(TGObject* AOwner,
                                                                           TCursorHost& AHost,
                                                                           std::string AAnimationURL)
    : TCursorHandler(AOwner, AHost), FAnimationURL(std::move(AAnimationURL)) {}

namespace {

// The centre of Graphic's opaque pixels in its own coordinates; false when no pixel hits. Each
// pixel is asked at its integer position (where the graphic's hit test finds that pixel); the
// centre of a pixel lies half a pixel further on.
bool OpaqueCentre(TGGraphic& Graphic, TGFlatVector& Centre) {
    const TGVector Origin = Graphic.GetOrigin(), Extent = Graphic.GetExtent();
    const int Width = int(std::ceil(Extent.X)), Height = int(std::ceil(Extent.Y));
    const float Z = Origin.Z + Extent.Z * 0.5f;
    double SumX = 0, SumY = 0;
    long long Hits = 0;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            if (Graphic.Hit(TGVector{Origin.X + float(X), Origin.Y + float(Y), Z})) {
                SumX += X;
                SumY += Y;
                ++Hits;
            }
    if (Hits == 0) return false;
    Centre = {Origin.X + float(SumX / double(Hits)) + 0.5f, Origin.Y + float(SumY / double(Hits)) + 0.5f};
    return true;
}

} // namespace

void TBaseAttachedGameObjectCursorHandler::Update(int Elapsed) {
    (void)Elapsed;
    if (!GameObject) {
        ShowCursor(nullptr);
        return;
    }
    TGGraphic* ObjectGfx = GameObject->GetGfx();
    // An object that has no picture cannot be its own cursor: it rides on the hand instead.
    if (GameObject->GetFullCursor() && ObjectGfx) {
        ShowCursor(ObjectGfx);
        return;
    }
    TGGraphic* Source = CursorGraphic(FAnimationURL);
    if (Source != FCursorSource) {
        TGObject::Free(FCursor);
        FCursor = nullptr;
        FCursorSource = Source;
        FCachedGameObject = nullptr;
        FCachedGfx = nullptr;
        // The handler changes its own copy: others who show the same animation keep theirs.
        if (auto* Animation = dynamic_cast<TGAnimation*>(Source))
            Animation->CloneTo(this, FCursor);
        else if (Source)
            ReportOnce("Cursor \"" + FAnimationURL + "\" is no animation");
    }
    if (!FCursor) {
        ShowCursor(Source);
        return;
    }
    if (GameObject != FCachedGameObject || ObjectGfx != FCachedGfx) {
        FCachedGameObject = GameObject;
        FCachedGfx = ObjectGfx;
        Attach(ObjectGfx);
    }
    ShowCursor(FCursor);
}

void TBaseAttachedGameObjectCursorHandler::Attach(TGGraphic* ObjectGfx) {
    auto* Hand = FCursor->GetCount() > 0 ? dynamic_cast<TGMovie*>(FCursor->GetChannel(0)) : nullptr;
    auto* Held = FCursor->GetCount() > 1 ? dynamic_cast<TGLivePicture*>(FCursor->GetChannel(1)) : nullptr;
    if (!Hand || !Held) {
        ReportOnce("Cursor \"" + FAnimationURL +
                   "\" needs the hand as channel 0 and a picture channel 1 for the held object");
        return;
    }
    Held->GetGfxURLSeq()->Clear();
    if (ObjectGfx) Held->GetGfxURLSeq()->SetValue(0, TGVariant::Resource(ObjectGfx));
    float X = Hand->GetX(0), Y = Hand->GetY(0);
    TGFlatVector Centre;
    ++FCentreComputations;
    if (ObjectGfx && OpaqueCentre(*ObjectGfx, Centre)) {
        // Where the channel's own placement (pivot, rotation, scale) puts the centre when the
        // channel stands at (0, 0); moving the channel by the difference puts it on the hand.
        const TGMatrix Placement =
            ObjectGfx->PlacementMatrix(0, 0, Held->GetPivotX(0), Held->GetPivotY(0), Held->GetAngle(0),
                                       Held->GetScaleX(0), Held->GetScaleY(0));
        const TGVector At = VecTransform({Centre.X, Centre.Y, 0}, Placement);
        // Whole pixels: a picture between two pixels would be drawn blurred.
        X = std::round(X - At.X);
        Y = std::round(Y - At.Y);
    }
    Held->GetXSeq()->Clear();
    Held->GetXSeq()->SetRealValue(0, X);
    Held->GetYSeq()->Clear();
    Held->GetYSeq()->SetRealValue(0, Y);
    FCursor->NotifyChange();
}

// --- The helper ----------------------------------------------------------------------------------

TCursorHelper::TCursorHelper(std::unique_ptr<TCursorHost> AHost, TGObject* AOwner)
    : TGObject(AOwner), FHost(std::move(AHost)), FPointerHandler(new TPointerCursorHandler(this, *FHost)),
      FHotSpotCursorHandler(new THotSpotCursorHandler(this, *FHost)),
      FOverGameObjectHandler(new TOverGameObjectCursorHandler(this, *FHost)),
      FAttachedGameObjectCursorHandler(new TAttachedGameObjectCursorHandler(this, *FHost)),
      FCorrectHotSpotCursorHandler(new TCorrectHotSpotCursorHandler(this, *FHost)),
      FWrongHotSpotCursorHandler(new TWrongHotSpotCursorHandler(this, *FHost)),
      FPuzzleHotSpotCursorHandler(new TPuzzleHotSpotCursorHandler(this, *FHost)) {
    for (TCursorHandler* Handler :
         {static_cast<TCursorHandler*>(FPointerHandler), static_cast<TCursorHandler*>(FHotSpotCursorHandler),
          static_cast<TCursorHandler*>(FOverGameObjectHandler),
          static_cast<TCursorHandler*>(FAttachedGameObjectCursorHandler),
          static_cast<TCursorHandler*>(FCorrectHotSpotCursorHandler),
          static_cast<TCursorHandler*>(FWrongHotSpotCursorHandler),
          static_cast<TCursorHandler*>(FPuzzleHotSpotCursorHandler)})
        Handler->Persistent = true;
}

TCursorHelper::~TCursorHelper() {
    // The handlers go with the helper's owned objects; none may outlive the host they use.
    FHandler = nullptr;
    while (!GetObjects().empty())
        TGObject::Free(GetObjects().back());
}

TCursorHandler* TCursorHelper::ChooseHandler() {
    TGameObject* Held = FHost->GetHeldObject();
    TGameObjectDispositionType Where = godtNone;
    TGameObject* Under = FHost->GetObjectUnderMouse(Where);
    if (!Held) {
        if (Under && Where == godtLocation) {
            if (!Under->GetCursorURL().empty()) {
                FOverGameObjectHandler->GameObject = Under;
                return FOverGameObjectHandler;
            }
            if (Under->GetHotSpot()) return FHotSpotCursorHandler;
        }
        return FPointerHandler;
    }
    TBaseAttachedGameObjectCursorHandler* Chosen = FAttachedGameObjectCursorHandler;
    // The held object itself (on the cursor) is nothing to use it on.
    if (Under && Under != Held) {
        if (SameURL(FixURLSlashes(Under->GetCursorURL()), CZoomCursorURL))
            Chosen = FPuzzleHotSpotCursorHandler;
        else if (Under->GetHotSpot())
            Chosen = FHost->ConditionsMet(Held, Under)
                         ? static_cast<TBaseAttachedGameObjectCursorHandler*>(FCorrectHotSpotCursorHandler)
                         : FWrongHotSpotCursorHandler;
    }
    Chosen->GameObject = Held;
    return Chosen;
}

void TCursorHelper::Update(int Elapsed) {
    SetHandler(ChooseHandler());
    FHandler->Update(Elapsed);
}

void TCursorHelper::Draw() {
    if (FHandler) FHandler->Draw();
}

void TCursorHelper::SetHandler(TCursorHandler* Value) {
    if (Value == FHandler) return;
    TCursorHandler* Old = FHandler;
    FHandler = Value;
    if (Old && !Old->Persistent && Old->GetOwner() == this) TGObject::Free(Old);
}

std::unique_ptr<TCursorHelper> MakeGameScreenCursor(TGameScreen& Screen) {
    return std::make_unique<TCursorHelper>(std::make_unique<TGameScreenCursorHost>(Screen));
}
