// Game object behaviours: the registries, what each behaviour asks of the game screen, the
// location and the raven (through a recording fake of the services), and the object scripts they
// run in a real script processor, where O.<ID> finds the objects of GameObjectCollector.
#include "UGameObjectBehavior.h"
#include "UBehaviorServices.h"
#include "UGError.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "UInventoryBehaviors.h"
#include "ULocationBehaviors.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers as the test sets it and writes every request into Log ("Fly(Apple,Default)").
class TFakeServices : public TBehaviorServices {
public:
    TGameObject* GetCursorObject() override { return Cursor; }
    void RegisterHintPickup() override { Log.push_back("HintPickup"); }
    void PlaySound(const std::string& URL) override { Log.push_back("Sound(" + URL + ")"); }
    void HighlightTools() override { Log.push_back("HighlightTools"); }
    // Counts the object taken when the flight starts, as the game screen does.
    bool FlyToInventory(TGameObject* Object, const std::string& ConfigName) override {
        // Logged before FlightAccepted is checked, so a refused flight still shows as
        // "Fly(Apple,Default)" with nothing after it.
        Log.push_back("Fly(" + Object->GetID() + "," + ConfigName + ")");
        if (!FlightAccepted) return false;
        // Only an accepted flight raises the taking count. The first-pick and taken-picture cases
        // read that count, and a hidden object unhides once its cover's count is above zero.
        Object->SetTakingCount(Object->GetTakingCount() + 1);
        return true;
    }
    void FlyObject(TGameObject* Object, const std::string& ConfigName,
                   std::function<void()> OnFinished) override {
        Log.push_back("FlyObject(" + Object->GetID() + "," + ConfigName + ")");
        // The landing callback is held until Land, so a test can check the calls made at the start
        // of a flight apart from those made when it lands.
        Landings.push_back(std::move(OnFinished));
    }
    void MoveToInventory(TGameObject* Object) override { Log.push_back("Move(" + Object->GetID() + ")"); }
    void PutItemOnCursor(TGameObject* Item) override { Log.push_back("OnCursor(" + Item->GetID() + ")"); }
    void ResetCursorAndReturnItem() override { Log.push_back("ResetCursor"); }
    void ObjectPicked() override { Log.push_back("Picked"); }
    void ReportIncorrectClick() override { Log.push_back("Incorrect"); }
    void AddCoin() override { Log.push_back("Coin"); }
    bool IsSolveButtonVisible() override { return SolveVisible; }
    bool HasCurrentItemPage() override { return HasPage; }
    bool IsOnCurrentItemPage(TGameObject* Object) override {
        // The current page is modelled as one object ID. With HasPage false no object is on it.
        return HasPage && Object->GetID() == PageListsID;
    }
    int SimpleItemsLeft() override { return ItemsLeft; }
    void PlayLocationAnimation(const std::string& Name) override { Log.push_back("Animation(" + Name + ")"); }
    void QueueZoomedObject(TGameObject* Object) override { Log.push_back("Zoom(" + Object->GetID() + ")"); }
    bool IsLocationWithChars() override { return WithChars; }
    void StartBlinking(TGameObject* Object) override { Log.push_back("Blink(" + Object->GetID() + ")"); }
    void StopBlinking(TGameObject* Object) override { Log.push_back("StopBlink(" + Object->GetID() + ")"); }
    bool CanTakeHint() override { return RavenTakesHint; }
    bool HasHints() override { return RavenHasHints; }
    void AddHint() override { Log.push_back("AddHint"); }
    void HintFinishedFlying() override { Log.push_back("HintLanded"); }

    // Lands every flight started with FlyObject.
    void Land() {
        // The pending list is moved out before the callbacks run, so a flight started by a landing
        // goes into the fresh Landings and not into the list being walked. clear() then leaves the
        // moved-from vector empty.
        auto Pending = std::move(Landings);
        Landings.clear();
        for (auto& OnFinished : Pending)
            if (OnFinished) OnFinished();
    }
    // The entries are joined with single spaces, e.g. {"Fly(Apple,Default)", "Picked"} gives
    // "Fly(Apple,Default) Picked", and an empty Log gives "".
    std::string Calls() const {
        std::string Text;
        for (const auto& Entry : Log)
            Text += (Text.empty() ? "" : " ") + Entry;
        return Text;
    }

    // Null means the hand is empty. Otherwise the behaviours compare this object's ID with
    // "pointer" to tell the pointer from a held item.
    TGameObject* Cursor = nullptr;
    // The defaults describe the plain case: an accepted flight, no solve button, a page listing
    // Apple, three objects left, and a raven that takes hints but has none yet. Assigning
    // TFakeServices() restores all of these and empties Log and Landings.
    bool FlightAccepted = true;
    bool SolveVisible = false;
    bool HasPage = true;
    std::string PageListsID = "Apple";
    int ItemsLeft = 3;
    bool WithChars = true;
    bool RavenTakesHint = true;
    bool RavenHasHints = false;
    std::vector<std::string> Log;
    std::vector<std::function<void()>> Landings;
};

// Frees game objects on a script's request, the way location scripts remove objects.
class TBehaviorTestRemover : public TGObject {
    // Registered as a script class so that object scripts can call Remover.Remove('Apple') partway
    // through a click.
    TG_CLASS(TBehaviorTestRemover, TGObject)
    TG_CLASS_DESC()
    using TGObject::TGObject;
    // Takes the object out of GameObjectCollector by ID, which lets the tests see which later
    // steps of a click still run once the object is gone.
    void Remove(const std::string& ID) { GameObjectCollector->Remove(std::string_view(ID)); }
};

// Exposes Remove to scripts under that name. Without it the object scripts could not reach the
// method.
TG_DEFINE_CLASS_DESC(TBehaviorTestRemover, B.Method("Remove", &TBehaviorTestRemover::Remove))

class GameObjectBehaviorTest : public ::testing::Test {
protected:
    // The globals must be null on entry, so the test fails at once if an earlier test left them
    // set. TearDown puts them back to null.
    void SetUp() override {
        ASSERT_EQ(GameObjectCollector, nullptr);
        ASSERT_EQ(ScriptProcessor, nullptr);
        // Data errors go to Errors for the tests to inspect. The hook that was installed before is
        // kept and restored in TearDown.
        PreviousHook = SetDataErrorHook([this](std::string_view Line) { Errors.emplace_back(Line); });
        GameObjectCollector = new TGameObjectCollection(nullptr, true);
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        // Processor owns the script processor and the global ScriptProcessor only points at it.
        // TearDown therefore clears the global before it frees the processor.
        ScriptProcessor = Processor.get();
        PrepareScripts();
        // Behaviours reach the fake through this call. The services set before are kept so
        // TearDown can put them back first.
        PreviousServices = SetBehaviorServices(&Services);
    }
    void TearDown() override {
        SetBehaviorServices(PreviousServices);
        ScriptProcessor = nullptr;
        Processor.reset();
        // std::exchange sets the global to null before Free runs on the old collection. This
        // leaves GameObjectCollector null for the next test's SetUp check.
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
        SetDataErrorHook(PreviousHook);
    }

    void PrepareScripts() {
        // Has to run again after each ScriptProcessor->Clear, because the scripts use Remover and
        // the Log, Sender and Target variables declared here, and so do Eval("Log = []") and
        // Scripts().
        ScriptProcessor->AddObject("Remover", &Remover, true);
        ScriptProcessor->AddCode("var Log = []; var Sender = null; var Target = null;", "test");
    }
    // No game objects, fresh scripts and services: the next case of a table starts here. (The
    // script root keeps the wrapper of a freed object under its name until it is cleared.)
    void Reset() {
        // The objects are cleared before the scripts. A table loop can then Make "Apple" again
        // without meeting the earlier object or its wrapper.
        GameObjectCollector->Clear();
        ScriptProcessor->Clear();
        PrepareScripts();
        Services = TFakeServices();
    }
    // A game object in GameObjectCollector with the given behaviour and attributes.
    TGameObject* Make(const std::string& ID, const std::string& LocationBehavior,
                      const std::vector<std::pair<std::string, std::string>>& Attrs = {}) {
        // Each object starts out taking the mouse, with GfxURL "Gfx\<ID>.png", e.g.
        // "Gfx\Apple.png", which the taken-picture cases compare against. Every attribute is
        // stored as a string property.
        auto* Object = new TGameObject(GameObjectCollector, ID);
        Object->SetLocationBehaviorName(LocationBehavior);
        Object->SetAllowMouse(true);
        Object->SetGfxURL("Gfx\\" + ID + ".png");
        for (const auto& [Name, Value] : Attrs)
            Object->GetAttrs()->AddProperty(Name, TGOleVariant::String(Value));
        GameObjectCollector->Add(Object);
        return Object;
    }
    TLocationGameObjectBehavior* Location(const std::string& Name) const {
        // A missing name fails the test and reports the name, and the method then returns null.
        TLocationGameObjectBehavior* Found = LocationRegistry->GetByName(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    TInventoryGameObjectBehavior* Inventory(const std::string& Name) const {
        TInventoryGameObjectBehavior* Found = InventoryRegistry->GetByName(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    // What the scripts pushed into Log, comma-separated.
    std::string Scripts() { return ScriptProcessor->Eval("Log.join(',')").AsString(); }
    bool Eval(const std::string& Expression) { return ScriptProcessor->Eval(Expression).AsBoolean(); }

    TFakeServices Services;
    TGPtr<TScriptProcessor> Processor;
    TBehaviorTestRemover Remover;
    // Each fixture builds its own registries through the factory functions, so a test that adds a
    // behaviour, as NamesAreExactAndTheFirstMatchWins does, changes no other test.
    TGPtr<TLocationGameObjectBehaviorCollection> LocationRegistry = MakeLocationBehaviors();
    TGPtr<TInventoryGameObjectBehaviorCollection> InventoryRegistry = MakeInventoryBehaviors();
    std::vector<std::string> Errors;

private:
    TGDataErrorHook PreviousHook;
    TBehaviorServices* PreviousServices = nullptr;
};

// --- Registries ---------------------------------------------------------------------------------

TEST_F(GameObjectBehaviorTest, RegistriesHoldEveryBehaviourInOrderWithItsNameAndAttributes) {
    // Attribute lists are comma-separated and in order. The custom and pickable lists extend the
    // common list of three mouse and appearance events.
    const std::string Common = "OnLocationMouseEnter,OnLocationMouseLeave,OnAppearInItems";
    const std::string Custom = "OnLocationMouseDown," + Common;
    const std::string Pickable = "PickCondition,OnPick,OnFirstTimePick," + Common;
    struct {
        const char* Class;
        const char* Name;
        std::string Attrs;
    } const LocationTable[] =
        {
            {"TCustomLocationBehavior", "", Custom},
            {"TPickableLocationBehavior", "Pickable", Pickable},
            {"TPickableHintLocationBehavior", "Pickable Hint", "OnPick," + Common},
            {"TPickableCoinLocationBehavior", "Pickable Coin", ""},
            {"TMuseumLocationBehavior", "Museum", Pickable},
            {"TAnimationRunnerLocationBehavior", "Animation runner",
             "Animation,OnPlayAnimation,ZoomToObject," + Common},
            {"TObjectTwinLocationBehavior", "Object twin", "TwinObject,OnClick," + Common},
            {"TCharacterLocationBehavior", "Character", Custom},
            {"THotSpotLocationBehavior", "Hot spot", Custom},
        },
            InventoryTable[] = {
                {"TCustomInventoryBehavior", "", "OnInventoryMouseDown"},
                {"TActableInventoryBehavior", "Actable",
                 "OnInventoryMouseDown,InventoryTargetObject,InventoryRefuseMsg,InventoryRefuseMsgPosition,"
                 "InventoryAction,InventoryManualHandler"},
            };
    // A behaviour's position in the table is also its registry index. IndexOf on its name returns
    // that position, including "" for the custom behaviour at 0.
    ASSERT_EQ(LocationRegistry->GetCount(), int(std::size(LocationTable)));
    for (int I = 0; I < LocationRegistry->GetCount(); ++I) {
        TLocationGameObjectBehavior* Behavior = LocationRegistry->GetItem(I);
        EXPECT_STREQ(Behavior->ClassName(), LocationTable[I].Class) << I;
        EXPECT_EQ(Behavior->GetName(), LocationTable[I].Name) << I;
        EXPECT_EQ(Behavior->GetAttrs(), LocationTable[I].Attrs) << I;
        EXPECT_EQ(LocationRegistry->IndexOf(LocationTable[I].Name), I);
        EXPECT_EQ(Behavior->GetOwner(), LocationRegistry.get());
    }
    ASSERT_EQ(InventoryRegistry->GetCount(), int(std::size(InventoryTable)));
    for (int I = 0; I < InventoryRegistry->GetCount(); ++I) {
        TInventoryGameObjectBehavior* Behavior = InventoryRegistry->GetItem(I);
        EXPECT_STREQ(Behavior->ClassName(), InventoryTable[I].Class) << I;
        EXPECT_EQ(Behavior->GetName(), InventoryTable[I].Name) << I;
        EXPECT_EQ(Behavior->GetAttrs(), InventoryTable[I].Attrs) << I;
    }
    // The class tree the game's own behaviours build on.
    EXPECT_NE(dynamic_cast<TPickableLocationBehavior*>(Location("Museum")), nullptr);
    EXPECT_NE(dynamic_cast<TBasePickableLocationBehavior*>(Location("Pickable")), nullptr);
    EXPECT_NE(dynamic_cast<TCustomLocationBehavior*>(Location("Character")), nullptr);
    EXPECT_EQ(dynamic_cast<TCustomLocationBehavior*>(Location("Hot spot")), nullptr);
    EXPECT_NE(dynamic_cast<TBaseCustomLocationBehavior*>(Location("Hot spot")), nullptr);
    EXPECT_EQ(dynamic_cast<TBasePickableLocationBehavior*>(Location("Pickable Hint")), nullptr);
}

// Names match exactly, with case and spaces counted. "" finds the unnamed custom behaviour at 0,
// and any other miss gives -1 and null.
TEST_F(GameObjectBehaviorTest, NamesAreExactAndTheFirstMatchWins) {
    const struct {
        const char* Name;
        int Index;
    } Cases[] = {{"Pickable", 1}, {"pickable", -1}, {"Pickable ", -1},
                 {"Hot spot", 8}, {"Hot Spot", -1}, {"", 0}};
    for (const auto& Case : Cases) {
        EXPECT_EQ(LocationRegistry->IndexOf(Case.Name), Case.Index) << Case.Name;
        EXPECT_EQ(LocationRegistry->GetByName(Case.Name),
                  Case.Index < 0 ? nullptr : LocationRegistry->GetItem(Case.Index))
            << Case.Name;
    }
    // The duplicate "Pickable" goes in at index 9, yet IndexOf still returns 1 because the search
    // stops at the first match.
    auto* Second = new TPickableLocationBehavior(LocationRegistry.get());
    LocationRegistry->Add(Second);
    EXPECT_EQ(LocationRegistry->IndexOf("Pickable"), 1);
    // Add checks the behaviour's type, so an inventory behaviour in the location registry throws
    // EInvalidCast.
    EXPECT_THROW(LocationRegistry->Add(new TCustomInventoryBehavior(LocationRegistry.get())), EInvalidCast);
}

// A known name resolves to its behaviour, and "" resolves to item 0 without a report. An unknown
// name also resolves to item 0 and raises a data error that names the behaviour and the object.
TEST_F(GameObjectBehaviorTest, AnUnknownNameGetsTheCustomBehaviourAndIsReportedOnce) {
    EXPECT_EQ(LocationRegistry->Resolve("Pickable", "Apple"), Location("Pickable"));
    EXPECT_EQ(LocationRegistry->Resolve("", "Apple"), LocationRegistry->GetItem(0));
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(LocationRegistry->Resolve("Pickabel", "Apple"), LocationRegistry->GetItem(0));
    // "Pickabel" turns up again on Pear and is not reported a second time, so Errors ends up with
    // two entries: one for Pickabel and one for Actible.
    EXPECT_EQ(LocationRegistry->Resolve("Pickabel", "Pear"), LocationRegistry->GetItem(0));
    EXPECT_EQ(InventoryRegistry->Resolve("Actible", "Key"), InventoryRegistry->GetItem(0));
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_NE(Errors[0].find("Unknown behaviour \"Pickabel\" of object Apple"), std::string::npos)
        << Errors[0];
    EXPECT_NE(Errors[1].find("\"Actible\""), std::string::npos) << Errors[1];
}

// Flights use "Tool" for tools and "Default" otherwise, a rule that item 0 follows as well. A
// Museum piece uses "Museum" whether or not it is a tool.
TEST_F(GameObjectBehaviorTest, FlightConfigurations) {
    TGameObject* Apple = Make("Apple", "Pickable");
    TGameObject* Saw = Make("Saw", "Pickable");
    Saw->SetIsTool(true);
    EXPECT_EQ(Location("Pickable")->FlyingConfigName(Apple), "Default");
    EXPECT_EQ(Location("Pickable")->FlyingConfigName(Saw), "Tool");
    EXPECT_EQ(Location("Museum")->FlyingConfigName(Apple), "Museum");
    EXPECT_EQ(Location("Museum")->FlyingConfigName(Saw), "Museum");
    EXPECT_EQ(LocationRegistry->GetItem(0)->FlyingConfigName(Saw), "Tool");
}

// --- Pickable -----------------------------------------------------------------------------------

TEST_F(GameObjectBehaviorTest, PickableClicks) {
    // The order of a pick, as the cases show: cursor, page and condition checks, then the flight,
    // then OnFirstTimePick, OnPick and "Picked". A failed check stops the click, and so does a
    // refused flight.
    const char* const Picked = "Fly(Apple,Default) Picked";
    const struct {
        const char* Case;
        const char* Cursor; // null: no cursor object
        bool HasPage;
        const char* PageLists;
        bool SolveVisible;
        const char* Condition;
        int TakingCount;
        bool FlightAccepted;
        const char* Calls;
        const char* Scripts;
    } Cases[] = {
        {"empty hand", nullptr, true, "Apple", false, "", 0, true, Picked, "first,pick"},
        {"pointer cursor", "pointer", true, "Apple", false, "", 0, true, Picked, "first,pick"},
        {"holding a tool", "Saw", true, "Apple", false, "", 0, true, "", ""},
        {"not on the page", nullptr, true, "Pear", false, "", 0, true, "Incorrect", ""},
        {"not on the page, solve button", nullptr, true, "Pear", true, "", 0, true, "", ""},
        {"no page", nullptr, false, "Apple", false, "", 0, true, "Incorrect", ""},
        {"condition false", nullptr, true, "Apple", false, "1 == 2", 0, true, "", ""},
        {"condition true", nullptr, true, "Apple", false, "1 == 1", 0, true, Picked, "first,pick"},
        {"condition a number", nullptr, true, "Apple", false, "2", 0, true, Picked, "first,pick"},
        {"condition a word", nullptr, true, "Apple", false, "'yes'", 0, true, "", ""},
        {"condition undefined", nullptr, true, "Apple", false, "undefined", 0, true, "", ""},
        {"taken before", nullptr, true, "Apple", false, "", 2, true, Picked, "pick"},
        {"flight refused", nullptr, true, "Apple", false, "", 0, false, "Fly(Apple,Default)", ""},
    };
    for (const auto& Case : Cases) {
        TGameObject* Apple = Make("Apple", "Pickable",
                                  {{"PickCondition", Case.Condition},
                                   {"OnFirstTimePick", "Log.push('first')"},
                                   {"OnPick", "Log.push('pick')"}});
        // The cursor is made as a game object of its own, so the behaviour sees its ID, e.g.
        // "pointer" or "Saw".
        TGameObject* Cursor = Case.Cursor ? Make(Case.Cursor, "") : nullptr;
        Apple->SetTakingCount(Case.TakingCount);
        // New services for each case keep Calls down to this one click and apply the case's page,
        // button and flight settings.
        Services = TFakeServices();
        Services.Cursor = Cursor;
        Services.HasPage = Case.HasPage;
        Services.PageListsID = Case.PageLists;
        Services.SolveVisible = Case.SolveVisible;
        Services.FlightAccepted = Case.FlightAccepted;
        ScriptProcessor->Eval("Log = []");

        Location("Pickable")->MouseDown(Apple, mbLeft);
        EXPECT_EQ(Services.Calls(), Case.Calls) << Case.Case;
        EXPECT_EQ(Scripts(), Case.Scripts) << Case.Case;
        // Reset frees Apple and the cursor and clears the scripts, so the next case can make
        // objects with the same IDs.
        Reset();
    }
    // Google Test streams the message only when the check fails, so Errors.front() runs only when
    // Errors is not empty.
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(GameObjectBehaviorTest, APickedObjectIsTheSenderOfItsScripts) {
    TGameObject* Apple =
        Make("Apple", "Pickable",
             {{"OnFirstTimePick", "Log.push(Sender == O.Apple)"}, {"OnPick", "Log.push(Sender.ID)"}});
    Make("Pear", "");
    // Sender is set to Pear first, so a true result proves that the pick rebinds Sender to Apple.
    // It stays Apple after the click.
    ScriptProcessor->Eval("Sender = O.Pear");
    Location("Pickable")->MouseDown(Apple, mbLeft);
    EXPECT_EQ(Scripts(), "true,Apple");
    EXPECT_TRUE(Eval("Sender == O.Apple"));
    // One accepted flight raises the taking count from 0 to 1.
    EXPECT_EQ(Apple->GetTakingCount(), 1);

    // An identifier that is no script name is reached all the same.
    Services.PageListsID = "Red Apple";
    TGameObject* RedApple = Make("Red Apple", "Pickable", {{"OnPick", "Log.push(Sender.ID)"}});
    Location("Pickable")->MouseDown(RedApple, mbLeft);
    EXPECT_EQ(Scripts(), "true,Apple,Red Apple");
    EXPECT_TRUE(Eval("Sender == O['Red Apple']"));
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(GameObjectBehaviorTest, FirstTimePickRunsOnlyOnTheFirstPick) {
    TGameObject* Apple =
        Make("Apple", "Pickable", {{"OnFirstTimePick", "Log.push('first')"}, {"OnPick", "Log.push('pick')"}});
    // The taking count goes 0, 1, 2, 3, so only the first of the three clicks runs
    // OnFirstTimePick.
    for (int I = 0; I < 3; ++I)
        Location("Pickable")->MouseDown(Apple, mbLeft);
    EXPECT_EQ(Scripts(), "first,pick,pick,pick");
    EXPECT_EQ(Services.Calls(),
              "Fly(Apple,Default) Picked Fly(Apple,Default) Picked Fly(Apple,Default) Picked");
}

TEST_F(GameObjectBehaviorTest, TheTakenPictureReplacesTheGraphicOnTheFirstPickOnly) {
    const struct {
        const char* TakenURL;
        int TakingCount;
        const char* GfxURL;
    } Cases[] = {
        {"Gfx\\AppleTaken.png", 0, "Gfx\\AppleTaken.png"},
        {"  ", 0, "Gfx\\Apple.png"},
        {"", 0, "Gfx\\Apple.png"},
        {"Gfx\\AppleTaken.png", 1, "Gfx\\Apple.png"},
    };
    for (const auto& Case : Cases) {
        TGameObject* Apple = Make("Apple", "Pickable");
        Apple->SetTakenURL(Case.TakenURL);
        Apple->SetTakingCount(Case.TakingCount);
        Location("Pickable")->MouseDown(Apple, mbLeft);
        EXPECT_EQ(Apple->GetGfxURL(), Case.GfxURL) << '"' << Case.TakenURL << '"';
        Reset();
    }
}

TEST_F(GameObjectBehaviorTest, AHiddenObjectIsNotPickable) {
    TGameObject* Apple = Make("Apple", "Pickable", {{"OnPick", "Log.push('pick')"}});
    TGameObject* Cloth = Make("Cloth", "");
    // Box names no object and does not hide Apple. Cloth does hide it until Cloth's taking count
    // is above zero, after which the second click picks Apple.
    Apple->SetHiddenBy("Box,Cloth");
    Location("Pickable")->MouseDown(Apple, mbLeft);
    EXPECT_EQ(Services.Calls(), "Incorrect");
    Cloth->SetTakingCount(1);
    Location("Pickable")->MouseDown(Apple, mbLeft);
    EXPECT_EQ(Services.Calls(), "Incorrect Fly(Apple,Default) Picked");
    EXPECT_EQ(Scripts(), "pick");
}

TEST_F(GameObjectBehaviorTest, MuseumPiecesFlyToTheMuseumAndCount) {
    TGameObject* Apple = Make("Apple", "Museum", {{"OnPick", "Log.push('pick')"}});
    Location("Museum")->MouseDown(Apple, mbLeft);
    // Apart from the "Museum" flight configuration, a museum piece is picked the way a plain
    // pickable is.
    EXPECT_EQ(Services.Calls(), "Fly(Apple,Museum) Picked");
    EXPECT_EQ(Scripts(), "pick");
}

TEST_F(GameObjectBehaviorTest, AScriptThatFreesTheObjectEndsTheClick) {
    const struct {
        const char* Case;
        const char* Attribute;
        const char* Script;
        const char* Calls;
        const char* Scripts;
    } Cases[] = {
        {"first pick", "OnFirstTimePick", "Log.push('first'); Remover.Remove('Apple')", "Fly(Apple,Default)",
         "first"},
        {"condition", "PickCondition", "Log.push('condition'); Remover.Remove('Apple'); true", "",
         "condition"},
        {"pick", "OnPick", "Log.push('pick'); Remover.Remove('Apple')", "Fly(Apple,Default)", "pick"},
    };
    for (const auto& Case : Cases) {
        TGameObject* Apple = Make("Apple", "Pickable", {{Case.Attribute, Case.Script}});
        // The first two cases get an OnPick as well, so a missing "pick" shows that the click
        // stopped after the removal.
        if (std::string(Case.Attribute) != "OnPick")
            Apple->GetAttrs()->AddProperty("OnPick", TGOleVariant::String("Log.push('pick')"));
        Location("Pickable")->MouseDown(Apple, mbLeft);
        EXPECT_EQ(GameObjectCollector->IndexOf("Apple"), -1) << Case.Case;
        EXPECT_EQ(Services.Calls(), Case.Calls) << Case.Case;
        EXPECT_EQ(Scripts(), Case.Scripts) << Case.Case;
        Reset();
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(GameObjectBehaviorTest, AFailingScriptNamesTheObjectAndTheEvent) {
    TGameObject* Apple = Make("Apple", "Pickable", {{"OnPick", "Log.push('pick'); no_such_function()"}});
    Location("Pickable")->MouseDown(Apple, mbLeft);
    ASSERT_EQ(Errors.size(), 1u);
    // The error names the object and the event as "Apple.OnPick", and the failing script does not
    // stop "Picked" from being reported.
    EXPECT_NE(Errors[0].find("Apple.OnPick"), std::string::npos) << Errors[0];
    EXPECT_EQ(Services.Calls(), "Fly(Apple,Default) Picked");
}

TEST_F(GameObjectBehaviorTest, WithoutServicesNothingIsPicked) {
    SetBehaviorServices(nullptr);
    TGameObject* Apple = Make("Apple", "Pickable", {{"OnPick", "Log.push('pick')"}});
    // Every location behaviour is pressed with no services installed. None of them flies Apple,
    // runs OnPick or reaches the fake.
    for (int I = 0; I < LocationRegistry->GetCount(); ++I)
        LocationRegistry->GetItem(I)->MouseDown(Apple, mbLeft);
    EXPECT_EQ(Apple->GetTakingCount(), 0);
    EXPECT_EQ(Scripts(), "");
    EXPECT_TRUE(Services.Log.empty());
}

// --- Custom, character, hot spot ----------------------------------------------------------------

TEST_F(GameObjectBehaviorTest, CommonEventsRunTheirScriptsWithSender) {
    using TEvent = std::function<void(TLocationGameObjectBehavior*, TGameObject*)>;
    const struct {
        const char* Attribute;
        TEvent Event;
    } Cases[] = {
        {"OnLocationMouseDown", [](auto* B, auto* O) { B->MouseDown(O, mbLeft); }},
        {"OnLocationMouseEnter", [](auto* B, auto* O) { B->MouseEnter(O); }},
        {"OnLocationMouseLeave", [](auto* B, auto* O) { B->MouseLeave(O); }},
        {"OnAppearInItems", [](auto* B, auto* O) { B->AppearInItems(O); }},
    };
    for (const auto& Case : Cases) {
        Make("Pear", "");
        TGameObject* Door = Make("Door", "", {{Case.Attribute, "Log.push(Sender == O.Door)"}});
        ScriptProcessor->Eval("Log = []; Sender = O.Pear");
        Case.Event(LocationRegistry->GetItem(0), Door);
        EXPECT_EQ(Scripts(), "true") << Case.Attribute;
        Reset();
    }
    // Without a script: the press still makes the object the Sender, leaving it does not.
    Make("Pear", "");
    TGameObject* Door = Make("Door", "");
    ScriptProcessor->Eval("Sender = O.Pear");
    LocationRegistry->GetItem(0)->MouseLeave(Door);
    EXPECT_TRUE(Eval("Sender == O.Pear"));
    LocationRegistry->GetItem(0)->MouseDown(Door, mbLeft);
    EXPECT_TRUE(Eval("Sender == O.Door"));
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(GameObjectBehaviorTest, AHotSpotClickedWithAnEmptyHandShowsTheTools) {
    const struct {
        const char* Cursor;
        const char* Calls;
    } Cases[] = {
        {nullptr, "Sound(UI\\GameScreen\\Hidden.ogg) HighlightTools"},
        {"Pointer", "Sound(UI\\GameScreen\\Hidden.ogg) HighlightTools"},
        {"POINTER", "Sound(UI\\GameScreen\\Hidden.ogg) HighlightTools"},
        {"Saw", ""},
    };
    for (const auto& Case : Cases) {
        TGameObject* Well = Make("Well", "Hot spot", {{"OnLocationMouseDown", "Log.push(Sender.ID)"}});
        Services = TFakeServices();
        Services.Cursor = Case.Cursor ? Make(Case.Cursor, "") : nullptr;
        ScriptProcessor->Eval("Log = []");
        Location("Hot spot")->MouseDown(Well, mbLeft);
        EXPECT_EQ(Services.Calls(), Case.Calls) << (Case.Cursor ? Case.Cursor : "none");
        EXPECT_EQ(Scripts(), "Well");
        Reset();
    }
}

TEST_F(GameObjectBehaviorTest, ACharacterBlinksWhileThePointerIsOnIt) {
    TGameObject* Smith = Make("Smith", "Character",
                              {{"OnLocationMouseEnter", "Log.push('enter')"},
                               {"OnLocationMouseLeave", "Log.push('leave')"},
                               {"OnLocationMouseDown", "Log.push('down')"}});
    Location("Character")->MouseEnter(Smith);
    Location("Character")->MouseDown(Smith, mbLeft);
    Location("Character")->MouseLeave(Smith);
    // Enter starts blinking, leave stops it, and a press neither starts nor stops it. All three
    // scripts run in order.
    EXPECT_EQ(Services.Calls(), "Blink(Smith) StopBlink(Smith)");
    EXPECT_EQ(Scripts(), "enter,down,leave");
    Services = TFakeServices();
    // In a location without characters, entering and leaving make no service calls.
    Services.WithChars = false;
    Location("Character")->MouseEnter(Smith);
    Location("Character")->MouseLeave(Smith);
    EXPECT_EQ(Services.Calls(), "");
}

// --- Hint, coin, animation runner, twin ---------------------------------------------------------

TEST_F(GameObjectBehaviorTest, AHintFliesToTheRaven) {
    const struct {
        bool TakesHint;
        bool HasHints;
        const char* Calls;
        const char* Scripts;
    } Cases[] = {
        {false, false, "", ""},
        {true, false, "FlyObject(Feather,Hint01FlyOnPlace) HintPickup AddHint", "false"},
        {true, true, "FlyObject(Feather,Hint01GetInto) HintPickup AddHint", "false"},
    };
    for (const auto& Case : Cases) {
        Make("Pear", "");
        TGameObject* Feather =
            Make("Feather", "Pickable Hint", {{"OnPick", "Log.push(Sender == O.Feather)"}});
        Services = TFakeServices();
        Services.RavenTakesHint = Case.TakesHint;
        Services.RavenHasHints = Case.HasHints;
        ScriptProcessor->Eval("Log = []; Sender = O.Pear");
        Location("Pickable Hint")->MouseDown(Feather, mbLeft);
        EXPECT_EQ(Services.Calls(), Case.Calls) << Case.TakesHint << Case.HasHints;
        EXPECT_EQ(Scripts(), Case.Scripts);
        // The log is emptied here so that only what the landing does is checked: "HintLanded", and
        // only after a flight.
        Services.Log.clear();
        Services.Land();
        EXPECT_EQ(Services.Calls(), Case.TakesHint ? "HintLanded" : "");
        Reset();
    }
}

TEST_F(GameObjectBehaviorTest, ACoinCountsWhenItLandsAndOnlyWhileObjectsAreLeft) {
    const struct {
        int ItemsLeft;
        const char* Calls;
        const char* Landed;
    } Cases[] = {{2, "FlyObject(Coin1,Coin)", "Coin"}, {1, "FlyObject(Coin1,Coin)", "Coin"}, {0, "", ""}};
    for (const auto& Case : Cases) {
        TGameObject* Coin = Make("Coin1", "Pickable Coin");
        Services = TFakeServices();
        Services.ItemsLeft = Case.ItemsLeft;
        Location("Pickable Coin")->MouseDown(Coin, mbLeft);
        EXPECT_EQ(Services.Calls(), Case.Calls) << Case.ItemsLeft;
        Services.Log.clear();
        Services.Land();
        EXPECT_EQ(Services.Calls(), Case.Landed) << Case.ItemsLeft;
        Reset();
    }
}

TEST_F(GameObjectBehaviorTest, AnAnimationRunnerPlaysRunsAndZooms) {
    Make("Chest", "");
    TGameObject* Lever = Make(
        "Lever", "Animation runner",
        {{"Animation", "OpenChest"}, {"OnPlayAnimation", "Log.push(Sender.ID)"}, {"ZoomToObject", "chest"}});
    // The animation plays and OnPlayAnimation runs with Sender Lever. ZoomToObject "chest" finds
    // Chest, so the name lookup ignores case, and Chest is queued.
    Location("Animation runner")->MouseDown(Lever, mbLeft);
    EXPECT_EQ(Services.Calls(), "Animation(OpenChest) Zoom(Chest)");
    EXPECT_EQ(Scripts(), "Lever");
    EXPECT_TRUE(Errors.empty());

    // A zoom on an object that does not exist would wait for ever: it is not queued.
    TGameObject* Bell =
        Make("Bell", "Animation runner", {{"Animation", "Ring"}, {"ZoomToObject", "Nowhere"}});
    Services = TFakeServices();
    // A ZoomToObject that finds no object is not queued. The animation still plays and a data
    // error names both objects.
    Location("Animation runner")->MouseDown(Bell, mbLeft);
    EXPECT_EQ(Services.Calls(), "Animation(Ring)");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ZoomToObject of object Bell names no game object: Nowhere"), std::string::npos)
        << Errors[0];
}

TEST_F(GameObjectBehaviorTest, AnObjectTwinBringsItsTwin) {
    Make("LeftGlove", "");
    TGameObject* RightGlove =
        Make("RightGlove", "Object twin", {{"TwinObject", "LeftGlove"}, {"OnClick", "Log.push(Sender.ID)"}});
    Location("Object twin")->MouseDown(RightGlove, mbLeft);
    // The accepted flight brings the twin straight into the inventory and runs OnClick with Sender
    // set to the clicked glove.
    EXPECT_EQ(Services.Calls(), "Fly(RightGlove,Default) Move(LeftGlove)");
    EXPECT_EQ(Scripts(), "RightGlove");

    Services = TFakeServices();
    Services.FlightAccepted = false;
    ScriptProcessor->Eval("Log = []");
    // A refused flight moves nothing and skips OnClick.
    Location("Object twin")->MouseDown(RightGlove, mbLeft);
    EXPECT_EQ(Services.Calls(), "Fly(RightGlove,Default)");
    EXPECT_EQ(Scripts(), "");
}

// --- Inventory ----------------------------------------------------------------------------------

TEST_F(GameObjectBehaviorTest, PressingAnItemInTheInventory) {
    TGameObject* Key = Make("Key", "", {{"OnInventoryMouseDown", "Log.push(Sender === null)"}});
    // Both inventory behaviours run OnInventoryMouseDown and leave Sender null. Only Actable also
    // puts the item on the cursor.
    Inventory("")->MouseDown(Key, mbLeft);
    EXPECT_EQ(Services.Calls(), "");
    Inventory("Actable")->MouseDown(Key, mbLeft);
    EXPECT_EQ(Services.Calls(), "OnCursor(Key)");
    EXPECT_EQ(Scripts(), "true,true");
}

TEST_F(GameObjectBehaviorTest, ConditionsMetForListedTargetsOnly) {
    const struct {
        const char* Targets;
        const char* Target;
        bool Met;
    } Cases[] = {
        {"", "Door", false},           {"Door", "Door", true},  {"Lock,Door", "Door", true},
        {"Lock, Door ", "Door", true}, {"door", "Door", false}, {"Doors", "Door", false},
        {"Lock,", "Door", false},
    };
    for (const auto& Case : Cases) {
        TGameObject* Key = Make("Key", "", {{"InventoryTargetObject", Case.Targets}});
        TGameObject* Target = Make(Case.Target, "");
        EXPECT_EQ(Inventory("Actable")->ConditionsMet(Key, Target), Case.Met) << Case.Targets;
        // A null target never meets the conditions, and neither does any target for the custom
        // inventory behaviour.
        EXPECT_FALSE(Inventory("Actable")->ConditionsMet(Key, nullptr));
        EXPECT_FALSE(Inventory("")->ConditionsMet(Key, Target));
        Reset();
    }
}

TEST_F(GameObjectBehaviorTest, UsingAnItemOnATarget) {
    // Act plays the item's sound first, except when a manual handler is set. The handler then runs
    // alone with Target set, even for an unlisted target.
    const char* const Sound = "Sound(Sfx\\Key.ogg)";
    const struct {
        const char* Case;
        const char* Targets;
        bool TargetTakesMouse;
        const char* TargetCursor;
        const char* TargetBehavior;
        const char* Manual;
        std::string Calls;
        const char* Scripts;
    } Cases[] = {
        {"listed", "Lock,Door", true, "", "", "", Sound, "act:true:true"},
        {"listed, no mouse", "Door", false, "", "", "", std::string(Sound) + " ResetCursor", ""},
        {"not listed", "Lock", true, "", "", "", std::string(Sound) + " ResetCursor", ""},
        {"not listed, zoom spot", "Lock", true, "Cursors\\Zoom.ani", "", "", Sound, ""},
        {"not listed, other cursor", "Lock", true, "Cursors\\zoom.ani", "", "",
         std::string(Sound) + " ResetCursor", ""},
        {"not listed, character", "Lock", true, "", "Character", "", Sound, ""},
        {"not listed, character spelt otherwise", "Lock", true, "", "character", "",
         std::string(Sound) + " ResetCursor", ""},
        {"any target", "", true, "", "", "", Sound, "act:true:true"},
        {"manual", "Lock", true, "", "", "Log.push('manual:' + (Target == O.Door))", "", "manual:true"},
    };
    for (const auto& Case : Cases) {
        TGameObject* Key =
            Make("Key", "",
                 {{"InventoryTargetObject", Case.Targets},
                  {"InventoryManualHandler", Case.Manual},
                  {"InventoryAction", "Log.push('act:' + (Sender == O.Key) + ':' + (Target == O.Door))"}});
        Key->SetUsingSfxURL("Sfx\\Key.ogg");
        TGameObject* Door = Make("Door", Case.TargetBehavior);
        Door->SetAllowMouse(Case.TargetTakesMouse);
        Door->SetCursorURL(Case.TargetCursor);
        Services = TFakeServices();
        ScriptProcessor->Eval("Log = []");
        Inventory("Actable")->Act(Key, Door);
        EXPECT_EQ(Services.Calls(), Case.Calls) << Case.Case;
        EXPECT_EQ(Scripts(), Case.Scripts) << Case.Case;
        // With the item or the target null, Act makes no call, so Calls stays what the first Act
        // produced.
        Inventory("Actable")->Act(Key, nullptr);
        Inventory("Actable")->Act(nullptr, Door);
        EXPECT_EQ(Services.Calls(), Case.Calls) << Case.Case << ": nothing without both";
        Reset();
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// --- Scripts ------------------------------------------------------------------------------------

TEST(BehaviorScriptTest, ReferencesToObjects) {
    const struct {
        const char* ID;
        const char* Reference;
    } Cases[] = {
        {"Apple", "O.Apple"},
        {"Apple_2", "O.Apple_2"},
        {"2Apples", "O[\"2Apples\"]"},
        {"Red Apple", "O[\"Red Apple\"]"},
        {"A\"B\\C", "O[\"A\\\"B\\\\C\"]"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ScriptReferenceTo(Case.ID), Case.Reference) << Case.ID;
}

TEST(BehaviorScriptTest, ScriptResultsThatCountAsTrue) {
    const struct {
        TGOleVariant Value;
        bool True;
    } Cases[] = {
        {TGOleVariant::Boolean(true), true},
        {TGOleVariant::Boolean(false), false},
        {TGOleVariant::Integer(1), true},
        {TGOleVariant::Integer(0), false},
        {TGOleVariant::Double(0.5), true},
        {TGOleVariant::String("True"), true},
        {TGOleVariant::String("yes"), false},
        {TGOleVariant::String(""), false},
        {TGOleVariant(), false},
        {TGOleVariant::Null(), false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ScriptResultIsTrue(Case.Value), Case.True) << Case.Value.AsString();
}

} // namespace
