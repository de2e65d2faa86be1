/*
 * Adapts the game screen to the four global service interfaces that behaviours, locations, flow
 * and the player profile call through. TImpl owns one adapter of each kind. Each adapter keeps a
 * reference to the screen and forwards calls to the screen's helpers: flights, raven, lamp,
 * inventory, music, resource loader and speech. Most of them do nothing, or return false or 0,
 * when there is no active location. Building TImpl installs all four adapters and keeps whatever
 * each setter returned, and destroying it puts those back. LocationChanged points the flow
 * adapter's speech queue and positions at the given location.
 */
#include "UGameScreenServices.h"

#include "UBehaviorServices.h"
#include "UBookPageAnimator.h"
#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowGameStates.h"
#include "UFlyingControl.h"
#include "UGApp.h"
#include "UGameObject.h"
#include "UGameScreen.h"
#include "UInventory.h"
#include "ULoadingScreen.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocation.h"
#include "ULocationServices.h"
#include "ULocationWithChars.h"
#include "UMusicManager.h"
#include "UPlayer.h"
#include "UPlayerServices.h"
#include "UResourceLoader.h"
#include "UScoresManager.h"
#include "USpeechPositions.h"
#include "USpeechServices.h"

namespace {

// Behaviour calls forward to the screen; calls that need a location degrade to false, 0 or a no-op
// when the screen has none active.
class TScreenBehaviorServices final : public TBehaviorServices {
public:
    explicit TScreenBehaviorServices(TGameScreen& Screen) : S(Screen) {}

    // Depends on the global CurrentPlayer, so with no player loaded there is no cursor object.
    TGameObject* GetCursorObject() override { return CurrentPlayer ? CurrentPlayer->GetCursor() : nullptr; }
    void RegisterHintPickup() override {
        if (CurrentPlayer && S.GetActiveLocation())
            CurrentPlayer->GetStatistics()->RegisterHintPickup(S.GetActiveLocation()->GetID());
    }
    void PlaySound(const std::string& URL) override { S.PlaySfx(URL); }
    void HighlightTools() override { S.HighlightTools(); }
    bool FlyToInventory(TGameObject* Object, const std::string& ConfigName) override {
        return S.FlyToInventory(Object, ConfigName);
    }
    // The landed object passed to the flight callback is dropped; an empty OnFinished is allowed
    // because it is tested before the call.
    void FlyObject(TGameObject* Object, const std::string& ConfigName,
                   std::function<void()> OnFinished) override {
        S.GetFlyingControl()->Push(
            Object,
            [Done = std::move(OnFinished)](TGameObject*) {
                if (Done) Done();
            },
            ConfigName);
    }
    void MoveToInventory(TGameObject* Object) override { S.MoveToInventory(Object); }
    void PutItemOnCursor(TGameObject* Item) override { S.AssignToCursor(Item); }
    void ResetCursorAndReturnItem() override { S.ResetCursor(true); }
    void ObjectPicked() override { S.GetScoresManager()->ObjectPicked(); }
    void ReportIncorrectClick() override { S.GetClickChecker().RegisterIncorrectClick(); }
    // Read-modify-write through the screen's getter and setter, so each call adds exactly one
    // coin.
    void AddCoin() override { S.SetCoinsCount(S.GetCoinsCount() + 1); }
    bool IsSolveButtonVisible() override {
        return S.GetActiveLocation() && S.GetActiveLocation()->GetIsSolveVisible();
    }
    bool HasCurrentItemPage() override {
        return S.GetActiveLocation() && S.GetActiveLocation()->GetItemsDistribution()->GetCurrentPage();
    }
    // False for a null object, for no active location, or when the distribution has no current
    // page; IndexOf below zero means the ID is not on the page.
    bool IsOnCurrentItemPage(TGameObject* Object) override {
        if (!Object || !S.GetActiveLocation()) return false;
        const TLocItemsPage* Page = S.GetActiveLocation()->GetItemsDistribution()->GetCurrentPage();
        return Page && Page->IndexOf(Object->GetID()) >= 0;
    }
    int SimpleItemsLeft() override {
        return S.GetActiveLocation() ? S.GetActiveLocation()->GetSimpleItemsLeft() : 0;
    }
    void PlayLocationAnimation(const std::string& Name) override {
        if (S.GetActiveLocation()) S.GetActiveLocation()->PlayAnimation(Name);
    }
    // Creates a zoomed-object state on the active location's main flow channel; without a location
    // no state is made.
    void QueueZoomedObject(TGameObject* Object) override {
        if (TLocation* Location = S.GetActiveLocation())
            new TZoomedObjectState(Location->GetFlowControl()->GetMainChannel(), Object);
    }
    bool IsLocationWithChars() override { return Chars() != nullptr; }
    void StartBlinking(TGameObject* Object) override {
        if (TLocationWithChars* Location = Chars()) Location->Blink(Object);
    }
    void StopBlinking(TGameObject* Object) override {
        // Only the object that is currently blinking is unblinked, so stopping some other object
        // leaves the running blink alone.
        if (TLocationWithChars* Location = Chars(); Location && Location->GetBlinkingObj() == Object)
            Location->Unblink();
    }
    bool CanTakeHint() override { return S.GetRaven().CanTakeHint(); }
    bool HasHints() override { return S.GetRaven().HasHints(); }
    void AddHint() override { S.GetRaven().AddHint(); }
    void HintFinishedFlying() override { S.GetRaven().HintFinishedFlying(); }

private:
    // Null both when there is no active location and when it is a plain location without
    // characters.
    TLocationWithChars* Chars() const { return dynamic_cast<TLocationWithChars*>(S.GetActiveLocation()); }
    TGameScreen& S;
};

// Location calls forward to the screen, its book animator, music manager, flights and the game
// resource loader.
class TScreenLocationServices final : public TDefaultLocationServices {
public:
    explicit TScreenLocationServices(TGameScreen& Screen) : S(Screen) {}

    bool IsIntroOrMovieShowing() override { return S.HasFlag(gfShowIntro) || S.HasFlag(gfShowMovie); }
    // The first argument is false here and true in TurnToNextItemsPage; only the latter asks the
    // screen to move to the next page.
    void ShowCurrentItemsPage(bool Turn) override { S.UpdateCurrentItemsPage(false, Turn); }
    void ItemsPageChanging(TLocItemsDistribution* Distribution) override {
        (void)Distribution;
        if (TBookPageAnimator* Animator = S.GetBookPageAnimator()) Animator->NextPage();
    }
    void UpdateItemsBook(int Elapsed) override {
        (void)Elapsed;
        if (TBookPageAnimator* Animator = S.GetBookPageAnimator()) Animator->UpdatePages();
    }
    // Without a book animator no turn can be in progress, so this returns false.
    bool IsTurningItemsPage() override {
        TBookPageAnimator* Animator = S.GetBookPageAnimator();
        return Animator && !Animator->IsBookItemsUpdateAllowed();
    }
    void TurnToNextItemsPage() override { S.UpdateCurrentItemsPage(true, true); }
    void SetSkipAllVisible(bool Visible) override { S.SetSkipAllVisible(Visible); }
    void ShowHintRaven() override { S.GetRaven().ShowAtOnce(); }
    bool IsFlying(const TGameObject* Object) override { return S.GetFlyingControl()->IsFlying(Object); }
    // A missing App is treated as active, so callers never stall waiting for focus.
    bool IsApplicationActive() override { return !App || App->GetAppActive(); }
    // Replaces the whole playlist: cleared, refilled in the given order, pause set, then Play,
    // which is called even for an empty list.
    void SetMusicTracks(const std::vector<std::string>& Tracks, int PauseBetweenTracks) override {
        TMusicManager* Music = S.GetMusicManager();
        Music->Clear();
        for (const std::string& Track : Tracks)
            Music->Add(Track);
        Music->SetPauseBetweenTracks(PauseBetweenTracks);
        Music->Play();
    }
    void RegisterSpeechPosition(const std::string& ID, int X, int Y, int Orientation,
                                const std::string& AvatarName, const std::string& AvatarURL) override {
        TLocation* Location = S.GetActiveLocation();
        // The registry comes from the active location, which may be null; nothing is registered
        // when the screen returns no registry.
        if (TSpeechPositionRegistry* Positions = S.GetSpeechPositions(Location))
            Positions->RegisterSpeechPosition(Location, ID, X, Y, Orientation, AvatarName, AvatarURL);
    }
    // The background loader: what the active location wants next is loaded while it plays,
    // each frame giving the loader threads their small share (the game screen's update).
    void ResetBackgroundLoader() override {
        // Without a game resource loader the reset does nothing; otherwise LoadLocationHandler
        // ends up as the only custom handler.
        TResourceLoader* Loader = FindGameResourceLoader();
        if (!Loader) return;
        Loader->Clear();
        Loader->GetThreads().ClearTimes();
        Loader->ClearCustomHandlers();
        Loader->AddCustomHandler(LoadLocationHandler);
    }
    bool IsBackgroundLoaderIdle() override {
        TResourceLoader* Loader = FindGameResourceLoader();
        // A missing loader counts as idle, so waits on it finish at once.
        return !Loader || Loader->GetCount() == 0;
    }
    void QueueBackgroundLoad(const std::string& URL) override {
        if (TResourceLoader* Loader = FindGameResourceLoader()) Loader->Add(URL);
    }

private:
    TGameScreen& S;
};

// The voice-over manager and speech bubble are fixed at construction; the queue and positions
// arrive later through LocationChanged.
class TScreenFlowServices final : public TSpeechFlowServices {
public:
    explicit TScreenFlowServices(TGameScreen& Screen)
        : TSpeechFlowServices(Screen.GetVoiceoversManager()), S(Screen) {
        SetSpeechBubble(Screen.GetSpeechBubble());
    }

    bool IsRavenIdle() override { return S.GetRaven().IsIdleOrAway(); }
    bool IsCheatMode() override { return S.IsCheatMode(); }
    void ResetCursor() override { S.ResetCursor(false); }
    void PressLampObject() override {
        if (TGameObject* Lit = S.GetLamp().GetObject()) S.GameObjectMouseDown(Lit, mbLeft);
    }
    void PressInventoryItems() override {
        TInventory* Inventory = S.GetInventory();
        if (!Inventory) return;
        // Each press may take objects out of the list: the objects are gathered first.
        std::vector<TGameObject*> Items;
        for (int G = 0; G < Inventory->GetItems()->GetCount(); ++G) {
            const TBaseItemArray* Group = Inventory->GetItems()->GetGroup(G);
            for (int I = 0; I < Group->GetCount(); ++I)
                Items.push_back(Group->GetItemByIndex(I));
        }
        // The active location is checked again for each item, because an earlier press can change
        // it; items still being taken are skipped.
        for (TGameObject* Item : Items)
            if (Item->GetTakingCount() == 0 && S.GetActiveLocation() &&
                S.GetActiveLocation()->IndexOf(Item->GetID()) >= 0)
                S.GameObjectMouseDown(Item, mbLeft);
    }
    int GetHintCount() override { return S.GetHintsCount(); }
    void AddHint() override { S.SetHintsCount(S.GetHintsCount() + 1); }

private:
    TGameScreen& S;
};

// Reports that a game screen exists and lands every flight when the player services ask for it.
class TScreenPlayerServices final : public TDefaultPlayerServices {
public:
    explicit TScreenPlayerServices(TGameScreen& Screen) : S(Screen) {}
    bool GameScreenExists() override { return true; }
    void FinishFlyingObjects() override { S.GetFlyingControl()->FinishAll(); }

private:
    TGameScreen& S;
};

} // namespace

// Members are built in declaration order, so all four adapters exist before the constructor body
// installs them.
struct TGameScreenServices::TImpl {
    explicit TImpl(TGameScreen& Screen)
        : Behaviors(Screen), Locations(Screen), Flow(Screen), Player(Screen), FScreen(Screen) {
        // Each setter returns the previously installed service, which is kept so the destructor
        // can put it back.
        OldBehaviors = SetBehaviorServices(&Behaviors);
        OldLocations = SetLocationServices(&Locations);
        OldFlow = SetFlowServices(&Flow);
        OldPlayer = SetPlayerServices(&Player);
    }
    // Restores in the reverse order of installation; the adapters themselves are destroyed only
    // after this body, so by then they are no longer installed.
    ~TImpl() {
        SetPlayerServices(OldPlayer);
        SetFlowServices(OldFlow);
        SetLocationServices(OldLocations);
        SetBehaviorServices(OldBehaviors);
    }
    TScreenBehaviorServices Behaviors;
    TScreenLocationServices Locations;
    TScreenFlowServices Flow;
    TScreenPlayerServices Player;
    TGameScreen& FScreen;
    TBehaviorServices* OldBehaviors = nullptr;
    TLocationServices* OldLocations = nullptr;
    TFlowServices* OldFlow = nullptr;
    TPlayerServices* OldPlayer = nullptr;
};

TGameScreenServices::TGameScreenServices(TGameScreen& Screen) : FImpl(std::make_unique<TImpl>(Screen)) {}

TGameScreenServices::~TGameScreenServices() = default;

// The location may be null; the flow adapter receives whatever the screen returns for it.
void TGameScreenServices::LocationChanged(TLocation* Location) {
    FImpl->Flow.SetSpeechQueue(FImpl->FScreen.GetSpeechQueue(Location));
    FImpl->Flow.SetSpeechPositions(FImpl->FScreen.GetSpeechPositions(Location));
}
