// The inventory: items and tools by group, what it tells the location and the player, and its
// element in the saved game. A recording location behaviour stands in for the behaviours' scripts
// and a recording host for the player and the location.
#include "UInventory.h"
#include "UGClassDesc.h"
#include "UGError.h"
#include "UGRandom.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes "Appear(<ID>)" into Log for every object added onto the list.
class TRecordingLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TRecordingLocationBehavior, TLocationGameObjectBehavior)
    TRecordingLocationBehavior(TGObject* AOwner, std::vector<std::string>& ALog)
        : TLocationGameObjectBehavior(AOwner), FLog(ALog) {}
    // Called when the inventory lists an object. The tests show it fires for Add with a false flag
    // and while loading, but not for a take.
    void AppearInItems(TGameObject* Object) override { FLog.push_back("Appear(" + Object->GetID() + ")"); }

private:
    // This is a reference to the fixture's Log, which outlives every behaviour the fixture
    // creates.
    std::vector<std::string>& FLog;
};

// Stands in for the player and the location. It records each call in the shared log so tests can
// check their order alongside the behaviour's entries.
class TRecordingHost : public TInventoryHost {
public:
    explicit TRecordingHost(std::vector<std::string>& ALog) : FLog(ALog) {}
    TGameObject* GetCursorObject() override { return Cursor; }
    // Like the real hand, the cursor becomes Pointer after logging, so a second save sees the
    // pointer rather than a tool.
    void SetPointerCursor() override {
        FLog.push_back("PointerCursor");
        Cursor = Pointer;
    }
    // Logs the group identifier, which is what the tests expect when a group of several objects is
    // completed.
    void GroupCollected(const std::string& GroupID) override { FLog.push_back("Collected(" + GroupID + ")"); }

    // Cursor and Pointer are set by the tests and stay null otherwise.
    TGameObject* Cursor = nullptr;
    TGameObject* Pointer = nullptr;

private:
    std::vector<std::string>& FLog;
};

class InventoryTest : public ::testing::Test {
protected:
    // The global collections must be empty on entry, which catches a test that failed to clean up.
    // Make registers objects in GameObjectCollector, and the recording behaviour is the only
    // location behaviour.
    void SetUp() override {
        ASSERT_EQ(GameObjectCollector, nullptr);
        ASSERT_EQ(LocationBehaviors, nullptr);
        GameObjectCollector = new TGameObjectCollection(nullptr, true);
        LocationBehaviors = new TLocationGameObjectBehaviorCollection();
        LocationBehaviors->Add(new TRecordingLocationBehavior(LocationBehaviors, Log));
        // Data errors raised while loading are collected in Errors. The previous hook is kept so
        // TearDown can put it back.
        PreviousHook = SetDataErrorHook([this](std::string_view Line) { Errors.emplace_back(Line); });
        // Without a host, completed groups and the cursor have nowhere to report.
        Inv.SetHost(&Host);
    }
    // The inventory is cleared while its objects are still alive, and the collections are freed
    // last. std::exchange leaves both globals null, so the next SetUp's checks pass.
    void TearDown() override {
        Inv.Clear(ifsAll);
        SetDataErrorHook(PreviousHook);
        TGObject::Free(std::exchange(LocationBehaviors, nullptr));
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
    }

    // A registered game object.
    TGameObject* Make(const std::string& ID, const std::string& GroupID = "", bool IsTool = false) {
        // An empty GroupID means the object belongs to no group and stays alone in its own slot.
        auto* Object = new TGameObject(GameObjectCollector, ID);
        Object->SetGroupID(GroupID);
        Object->SetIsTool(IsTool);
        GameObjectCollector->Add(Object);
        return Object;
    }
    // What the game screen does when an object lands: it is counted taken and goes into the
    // inventory.
    void Take(TGameObject* Object) {
        // The count is raised before Add, because completion is judged by taking counts rather
        // than list flags, as the TakenQueries test shows.
        Object->SetTakingCount(Object->GetTakingCount() + 1);
        Inv.Add(Object, true);
    }
    // The groups as "A,B|C": identifiers of each group's objects, in order.
    static std::string Groups(const TBaseItemCollection& List) {
        // Groups are separated by "|" and members by ",", in list order. For example,
        // "Coin1,Coin2|Key" is one group of two followed by a lone key.
        std::string Text;
        for (int G = 0; G < List.GetCount(); ++G) {
            if (G) Text += '|';
            const TBaseItemArray* Group = List.GetGroup(G);
            for (int I = 0; I < Group->GetCount(); ++I)
                Text += (I ? "," : "") + Group->GetItemByIndex(I)->GetID();
        }
        return Text;
    }
    // Entries are joined with single spaces and the log is then cleared, so each call returns only
    // what happened since the previous one.
    std::string Calls() {
        std::string Text;
        for (const auto& Entry : Log)
            Text += (Text.empty() ? "" : " ") + Entry;
        Log.clear();
        return Text;
    }

    std::vector<std::string> Log;
    std::vector<std::string> Errors;
    TRecordingHost Host{Log};
    TInventory Inv;

private:
    TGDataErrorHook PreviousHook;
};

// The node is written to text and parsed again, so loading sees exactly what a saved game file
// would contain.
TGPtr<TGXMLNode> Reparse(const TGXMLNode& Node) {
    TGPtr<TGXMLNode> Copy(new TGXMLNode());
    Copy->LoadFromString(Node.SaveToString());
    return Copy;
}

TGPtr<TGXMLNode> Parse(const std::string& Xml) {
    TGPtr<TGXMLNode> Node(new TGXMLNode());
    Node->LoadFromString(Xml);
    return Node;
}

// --- Groups -------------------------------------------------------------------------------------

TEST_F(InventoryTest, ToolsOfOneGroupShareASlotWithTheFirstToolsIcon) {
    // Both coins share group "coin" and so one slot, whose icon is the first member's icon. Key
    // has no icon, so its slot shows its GfxURL. Indexes out of range give null or an empty string
    // instead of throwing.
    TGameObject* Coin1 = Make("Coin1", "coin", true);
    TGameObject* Coin2 = Make("Coin2", "coin", true);
    TGameObject* Key = Make("Key", "", true);
    Coin1->SetIconURL("Icons\\Coin1.png");
    Coin2->SetIconURL("Icons\\Coin2.png");
    Key->SetGfxURL("Gfx\\Key.png");
    for (TGameObject* Tool : {Coin1, Coin2, Key})
        Take(Tool);
    TToolsCollection* Tools = Inv.GetTools();
    EXPECT_EQ(Groups(*Tools), "Coin1,Coin2|Key");
    ASSERT_EQ(Tools->GetCount(), 2);
    EXPECT_EQ(Tools->GetGroup(0)->GetCount(), 2);
    EXPECT_EQ(Tools->GetGroup(0)->GetTakenCount(), 2);
    EXPECT_EQ(Tools->GetGroup(0)->GetIconURL(), "Icons\\Coin1.png");
    EXPECT_EQ(Tools->GetItem(1), Key);
    EXPECT_EQ(Tools->GetIconURL(1), "Gfx\\Key.png") << "a tool without icon shows its picture";
    EXPECT_EQ(Tools->GetIconURL(2), "");
    EXPECT_EQ(Tools->GetItem(2), nullptr);
    EXPECT_EQ(Tools->GetGroup(-1), nullptr);
    EXPECT_EQ(Tools->GetGroup(0)->GetItemByIndex(2), nullptr);
    EXPECT_EQ(Tools->GetGroup(0)->GetItemByIndex(-1), nullptr);
    EXPECT_EQ(Inv.GetItems()->GetCount(), 0) << "taken objects that are no tools stay off the lists";
}

TEST_F(InventoryTest, AddingAListedObjectAgainOnlyMovesItsFlag) {
    // Adding an object already on the list reuses its entry and changes only its flag. InListCount
    // and TakenCount move together and always add up to the group's size.
    TGameObject* Gem1 = Make("Gem1", "gem");
    TGameObject* Gem2 = Make("Gem2", "gem");
    TItemsCollection* Items = Inv.GetItems();
    Items->Add(Gem1, false);
    Items->Add(Gem2, false);
    const TBaseItemArray* Group = Items->GetGroup(0);
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Group->GetInListCount(), 2);
    EXPECT_EQ(Group->GetTakenCount(), 0);
    Items->Add(Gem2, true);
    EXPECT_EQ(Groups(*Items), "Gem1,Gem2");
    EXPECT_EQ(Items->GetGroup(0), Group) << "the same group";
    EXPECT_EQ(Group->GetInListCount(), 1);
    EXPECT_EQ(Group->GetTakenCount(), 1);
    // Index 1 is Gem2, because members keep the order in which they were first added.
    EXPECT_TRUE(Group->GetInInventory(1));
    Items->Add(Gem2, true);
    EXPECT_EQ(Group->GetTakenCount(), 1) << "the same flag again changes nothing";
    Items->Add(Gem2, false);
    EXPECT_EQ(Group->GetInListCount(), 2);
    EXPECT_EQ(Group->GetTakenCount(), 0);
}

TEST_F(InventoryTest, RemovingTheLastObjectOfAGroupDropsTheGroup) {
    // Groups keep their first-insertion order, and removing one shifts the later groups down an
    // index.
    TGameObject* A = Make("A");
    TGameObject* B1 = Make("B1", "b");
    TGameObject* B2 = Make("B2", "b");
    TGameObject* C = Make("C");
    TItemsCollection* Items = Inv.GetItems();
    for (TGameObject* Object : {A, B1, B2, C})
        Items->Add(Object, false);
    EXPECT_EQ(Groups(*Items), "A|B1,B2|C");
    Items->Remove(A);
    EXPECT_EQ(Groups(*Items), "B1,B2|C");
    EXPECT_EQ(Items->GetItem(0), B1) << "the next group takes the index";
    // The identifier match ignores letter case, so "b1" finds B1.
    Items->Remove(std::string_view("b1"));
    EXPECT_EQ(Groups(*Items), "B2|C") << "by identifier, ignoring letter case";
    EXPECT_EQ(Items->GetGroup(0)->GetInListCount(), 1);
    // Removing an object that is not listed, or null, is a no-op.
    Items->Remove(B2);
    Items->Remove(B2);
    Items->Remove(static_cast<const TGameObject*>(nullptr));
    EXPECT_EQ(Groups(*Items), "C");
}

TEST_F(InventoryTest, AGroupOfSeveralIsReportedCompleteWhenItsLastObjectIsTaken) {
    TGameObject* Gems[3] = {Make("Gem1", "gem"), Make("Gem2", "gem"), Make("Gem3", "gem")};
    TGameObject* Vase = Make("Vase");
    TGameObject* Coins[2] = {Make("Coin1", "coin", true), Make("Coin2", "coin", true)};
    TGameObject* Key = Make("Key", "", true);
    // Each listing with a false flag calls AppearInItems once, in the order of the calls.
    for (TGameObject* Object : {Gems[0], Vase, Gems[1], Gems[2]})
        Inv.Add(Object, false);
    EXPECT_EQ(Calls(), "Appear(Gem1) Appear(Vase) Appear(Gem2) Appear(Gem3)");

    // Taking a member only raises its count. Vase is ungrouped, so it never reports.
    Take(Gems[1]);
    Take(Vase);
    Take(Gems[0]);
    EXPECT_EQ(Calls(), "") << "a group of one never reports; a group of three waits for the third";
    // Gem3 is the last of the three with a taking count above zero, so "gem" is reported once.
    Take(Gems[2]);
    EXPECT_EQ(Calls(), "Collected(gem)");
    EXPECT_EQ(Groups(*Inv.GetItems()), "Gem1,Gem2,Gem3|Vase");
    EXPECT_EQ(Inv.GetItems()->GetGroup(0)->GetTakenCount(), 0) << "objects to find stay flagged on the list";

    // Key is alone and never reports. Coin1 leaves the coin group half taken, and Coin2 completes
    // it.
    Take(Key);
    Take(Coins[0]);
    EXPECT_EQ(Calls(), "");
    Take(Coins[1]);
    EXPECT_EQ(Calls(), "Collected(coin)") << "a tool group";
    // Key was taken first, so its slot comes before the coin group's.
    EXPECT_EQ(Groups(*Inv.GetTools()), "Key|Coin1,Coin2");
}

TEST_F(InventoryTest, TakenQueriesFollowTakingCountsNotFlags) {
    // Gem1 is flagged as in the inventory, but both counts are 0. The taken queries ignore the
    // flag and look only at each member's taking count.
    TGameObject* Gem1 = Make("Gem1", "gem");
    TGameObject* Gem2 = Make("Gem2", "gem");
    Inv.GetItems()->Add(Gem1, true);
    Inv.GetItems()->Add(Gem2, false);
    const TBaseItemArray* Group = Inv.GetItems()->GetGroup(0);
    EXPECT_EQ(Group->GetNotTakenCount(), 2);
    EXPECT_FALSE(Group->GetAllTaken());
    EXPECT_EQ(Group->FirstFiltered(true), nullptr);
    // FirstFiltered(true) returns the first member with a count above zero, and
    // FirstFiltered(false) the first with none.
    EXPECT_EQ(Group->FirstFiltered(false), Gem1);
    Gem2->SetTakingCount(1);
    EXPECT_EQ(Group->GetNotTakenCount(), 1);
    EXPECT_EQ(Group->FirstFiltered(true), Gem2);
    EXPECT_EQ(Group->FirstFiltered(false), Gem1);
    // Any count above zero counts as taken, so a count of 2 completes the group just as 1 would.
    Gem1->SetTakingCount(2);
    EXPECT_TRUE(Group->GetAllTaken());
    EXPECT_EQ(Group->FirstFiltered(false), nullptr);
}

// Beyond MaxGroupSize members, a second group with the same group ID is opened. With MaxGroupSize
// + 2 coins, that gives MaxGroupSize in the first group and 2 in the second.
TEST_F(InventoryTest, AGroupHoldsAtMost256Objects) {
    std::vector<TGameObject*> Coins;
    for (int I = 0; I < MaxGroupSize + 2; ++I)
        Coins.push_back(Make("Coin" + std::to_string(I), "coin", true));
    for (TGameObject* Coin : Coins)
        Inv.GetTools()->Add(Coin, true);
    ASSERT_EQ(Inv.GetTools()->GetCount(), 2);
    EXPECT_EQ(Inv.GetTools()->GetGroup(0)->GetCount(), MaxGroupSize);
    EXPECT_EQ(Inv.GetTools()->GetGroup(1)->GetCount(), 2);
    // Removing Coin0 frees room in the first group, and re-adding puts it back there rather than
    // in the second group.
    Inv.GetTools()->Remove(Coins[0]);
    Inv.GetTools()->Add(Coins[0], true);
    EXPECT_EQ(Inv.GetTools()->GetGroup(0)->GetCount(), MaxGroupSize) << "the first group has room again";
    EXPECT_EQ(Inv.GetTools()->GetObjectCount(), MaxGroupSize + 2);
}

TEST_F(InventoryTest, AnObjectThatIsFreedLeavesEveryList) {
    // Coin1 is both a taken tool and a listed item. Removing it from the collector frees it and
    // drops it from both lists, and the coin group's taken count falls to 1.
    TGameObject* Coin1 = Make("Coin1", "coin", true);
    TGameObject* Coin2 = Make("Coin2", "coin", true);
    Take(Coin1);
    Take(Coin2);
    Inv.Add(Coin1, false);
    GameObjectCollector->Remove(std::string_view("Coin1"));
    EXPECT_EQ(Groups(*Inv.GetTools()), "Coin2");
    EXPECT_EQ(Inv.GetTools()->GetGroup(0)->GetTakenCount(), 1);
    EXPECT_EQ(Inv.GetItems()->GetCount(), 0);
    // Clearing the collector frees every object, which empties the tools as well.
    GameObjectCollector->Clear();
    EXPECT_EQ(Inv.GetTools()->GetCount(), 0);
}

TEST_F(InventoryTest, ToolsCapacityRefusesANewGroupBeyondTheSlots) {
    // Capacity counts groups, not objects.
    EXPECT_EQ(Inv.GetToolsCapacity(), MaxToolGroups);
    Inv.SetToolsCapacity(2);
    TGameObject* Coin1 = Make("Coin1", "coin", true);
    TGameObject* Coin2 = Make("Coin2", "coin", true);
    TGameObject* Key = Make("Key", "", true);
    TGameObject* Rope = Make("Rope", "", true);
    // Coin1 and Key fill the two slots. A new group such as Rope's is refused, but Coin2 joins an
    // existing group and Key is already there.
    Take(Coin1);
    EXPECT_FALSE(Inv.IsToolsFullFor(Key));
    Take(Key);
    EXPECT_TRUE(Inv.IsToolsFullFor(Rope));
    EXPECT_FALSE(Inv.IsToolsFullFor(Coin2)) << "joins a group";
    EXPECT_FALSE(Inv.IsToolsFullFor(Key)) << "in the tools already";
    // Values are clamped: -3 becomes 0, and 9 or 100 become 8.
    for (const auto& [Set, Expected] : std::vector<std::pair<int, int>>{{-3, 0}, {5, 5}, {9, 8}, {100, 8}}) {
        Inv.SetToolsCapacity(Set);
        EXPECT_EQ(Inv.GetToolsCapacity(), Expected) << Set;
    }
}

TEST_F(InventoryTest, ClearAndRemoveTouchTheNamedLists) {
    // Key is both a tool and a listed item.
    TGameObject* Key = Make("Key", "", true);
    TGameObject* Gem = Make("Gem");
    Take(Key);
    Inv.Add(Gem, false);
    Inv.Add(Key, false);
    // Inv.Remove takes Key from the tools only, so it stays on the item list.
    Inv.Remove(Key);
    EXPECT_EQ(Groups(*Inv.GetTools()), "");
    EXPECT_EQ(Groups(*Inv.GetItems()), "Gem|Key") << "Remove takes from the tools only";
    Take(Key);
    // Each flag clears only its own list.
    Inv.Clear(InventoryFlags(ifItems));
    EXPECT_EQ(Groups(*Inv.GetItems()), "");
    EXPECT_EQ(Groups(*Inv.GetTools()), "Key");
    Inv.Clear(InventoryFlags(ifTools));
    EXPECT_EQ(Groups(*Inv.GetTools()), "");
    // A null object is ignored with either flag and adds nothing to the log. The log then holds
    // only the two earlier listings.
    Inv.Add(nullptr, true);
    Inv.Add(nullptr, false);
    EXPECT_EQ(Calls(), "Appear(Gem) Appear(Key)");
}

// Takes, returns, listings, removals and frees in seeded random order; after every step each list
// must match a plain model of it, and the group invariants must hold.
TEST_F(InventoryTest, InvariantsHoldOverRandomTakesAndReturns) {
    // Listing "" twice makes ungrouped objects more frequent. "c" and "C" differ only in case, and
    // the checks below compare group IDs exactly, so they must remain separate groups.
    const char* const GroupIDs[] = {"", "", "a", "b", "c", "C"};
    // RandSeed is global. It is restored at the end so later tests draw the same numbers as
    // before.
    const std::uint32_t SavedSeed = RandSeed;
    // Each seed replays a fixed sequence, so a failing step can be reproduced from the trace.
    for (const std::uint32_t Seed : {1u, 7u, 2024u, 0xDEADBEEFu, 31337u}) {
        RandSeed = Seed;
        // Freeing the previous seed's objects also drops them from the inventory lists before
        // Clear runs.
        GameObjectCollector->Clear();
        Inv.Clear(ifsAll);
        Log.clear();
        std::vector<TGameObject*> Pool;
        for (int I = 0; I < 20; ++I)
            Pool.push_back(Make("O" + std::to_string(I), GroupIDs[Random(6)], RandomBoolean()));
        // Object -> flag, per list.
        std::map<TGameObject*, bool> Tools, Items;
        int Reports = 0;
        for (int Step = 0; Step < 400; ++Step) {
            // Random's result serves as an index, so it lies in 0..Pool.size() - 1.
            const int Pick = Random(int(Pool.size()));
            TGameObject* O = Pool[std::size_t(Pick)];
            SCOPED_TRACE("seed " + std::to_string(Seed) + " step " + std::to_string(Step) + " " + O->GetID());
            int Expected = 0;
            // Cases 0 and 1 both take, so taking is twice as likely as any other action.
            switch (Random(7)) {
            case 0:
            case 1: { // taken: into the inventory
                O->SetTakingCount(O->GetTakingCount() + 1);
                if (O->GetIsTool()) Tools[O] = true;
                const std::map<TGameObject*, bool>& List = O->GetIsTool() ? Tools : Items;
                // The group is O itself plus every listed object with the same non-empty group ID.
                int InGroup = 0;
                bool AllTaken = true;
                for (const auto& [Other, Flag] : List)
                    if (Other == O || (!O->GetGroupID().empty() && Other->GetGroupID() == O->GetGroupID())) {
                        ++InGroup;
                        AllTaken = AllTaken && Other->GetTakingCount() > 0;
                    }
                // One report is expected when the group has several members, all taken, and O is
                // on the list. Taking again in an already complete group reports again. An
                // unlisted non-tool never reports.
                Expected = InGroup > 1 && AllTaken && List.count(O) ? 1 : 0;
                Inv.Add(O, true);
                break;
            }
            case 2: // listed
                Items[O] = false;
                Inv.Add(O, false);
                break;
            // Inv.Remove takes only from the tools, so only that model changes.
            case 3: // returned from the tools (put on the cursor, used up)
                Tools.erase(O);
                Inv.Remove(O);
                break;
            case 4: // struck from the item list
                Items.erase(O);
                Inv.GetItems()->Remove(std::string_view(O->GetID()));
                break;
            case 5: // a flag changed directly
                // The model is set first, and Add with that flag lists the object if it is not
                // listed yet.
                Items[O] = RandomBoolean();
                Inv.GetItems()->Add(O, Items[O]);
                break;
            default: // freed by a script; a new object takes its identifier
                // This case only acts on one in four draws. ID, group and tool flag are copied
                // before the object is freed. The replacement starts with no takes and is on no
                // list.
                if (Random(4) == 0) {
                    Tools.erase(O);
                    Items.erase(O);
                    const std::string ID = O->GetID(), GroupID = O->GetGroupID();
                    const bool IsTool = O->GetIsTool();
                    GameObjectCollector->Remove(std::string_view(ID));
                    Pool[std::size_t(Pick)] = Make(ID, GroupID, IsTool);
                }
                break;
            }
            int Collected = 0;
            // rfind at position 0 checks whether an entry starts with "Collected(". The Appear
            // entries are ignored.
            for (const auto& Entry : Log)
                Collected += Entry.rfind("Collected(", 0) == 0 ? 1 : 0;
            Log.clear();
            // ASSERT stops at the first wrong step, and SCOPED_TRACE names the seed, step and
            // object.
            ASSERT_EQ(Collected, Expected);
            Reports += Collected;

            for (const auto& [List, Model] :
                 {std::pair<const TBaseItemCollection*, const std::map<TGameObject*, bool>*>{Inv.GetTools(),
                                                                                             &Tools},
                  {Inv.GetItems(), &Items}}) {
                std::map<TGameObject*, bool> Seen;
                std::set<std::string> GroupIDsSeen;
                for (int G = 0; G < List->GetCount(); ++G) {
                    const TBaseItemArray* Group = List->GetGroup(G);
                    ASSERT_GT(Group->GetCount(), 0) << "group " << G;
                    int InList = 0;
                    for (int I = 0; I < Group->GetCount(); ++I) {
                        TGameObject* Member = Group->GetItemByIndex(I);
                        // emplace fails if the object was already seen in another group or another
                        // slot.
                        ASSERT_TRUE(Seen.emplace(Member, Group->GetInInventory(I)).second)
                            << "in one group only";
                        InList += Group->GetInInventory(I) ? 0 : 1;
                        // An ungrouped object must be alone. Otherwise every member carries the
                        // first member's group ID.
                        if (Group->GetItemByIndex(0)->GetGroupID().empty()) {
                            ASSERT_EQ(Group->GetCount(), 1) << "an object without group is alone";
                        } else {
                            ASSERT_EQ(Member->GetGroupID(), Group->GetItemByIndex(0)->GetGroupID());
                        }
                    }
                    // The listed count must equal the members whose flag is false, and listed plus
                    // taken must cover the whole group.
                    ASSERT_EQ(Group->GetInListCount(), InList);
                    ASSERT_EQ(Group->GetInListCount() + Group->GetTakenCount(), Group->GetCount());
                    // With only 20 objects no group reaches MaxGroupSize, so each non-empty group
                    // ID has one group.
                    if (!Group->GetGroupID().empty()) {
                        ASSERT_TRUE(GroupIDsSeen.insert(Group->GetGroupID()).second)
                            << "one group per group ID";
                    }
                }
                // Comparing maps checks the exact set of objects and their flags, so nothing is
                // extra or missing.
                ASSERT_EQ(Seen, *Model);
            }
        }
        // Every seed must complete a group at least once in its 400 steps.
        EXPECT_GT(Reports, 0) << "the sequence completed some group";
    }
    RandSeed = SavedSeed;
}

// --- The saved form -----------------------------------------------------------------------------

TEST_F(InventoryTest, TheSavedFormKeepsWholeGroups) {
    TGameObject* Coins[3] = {Make("Coin1", "coin", true), Make("Coin2", "coin", true),
                             Make("Coin3", "coin", true)};
    TGameObject* Key = Make("Key", "", true);
    TGameObject* Gem1 = Make("Gem1", "gem");
    TGameObject* Gem2 = Make("Gem2", "gem");
    TGameObject* Vase = Make("Vase");
    // The gems and Vase are listed, the tools are taken, and Gem2 is taken while staying listed
    // with a false flag. Log is cleared so Calls below sees only the loading.
    for (TGameObject* Object : {Gem1, Gem2, Vase})
        Inv.Add(Object, false);
    for (TGameObject* Tool : {Coins[0], Key, Coins[1], Coins[2]})
        Take(Tool);
    Take(Gem2);
    Log.clear();

    const TGPtr<TGXMLNode> Saved = Reparse(*Inv.SaveToXML());
    EXPECT_EQ(Saved->GetName(), "Inventory");
    std::string Written;
    // Items come before tools. Each group writes all its members in order, with the identifier in
    // OID.
    for (const char* Tag : {"Item", "Tool"})
        for (const TGXMLNode* Child : Saved->GetChilds(Tag))
            Written += std::string(Tag) + ":" + Child->GetStrAttr("OID") + " ";
    EXPECT_EQ(Written, "Item:Gem1 Item:Gem2 Item:Vase Tool:Coin1 Tool:Coin2 Tool:Coin3 Tool:Key ");

    TInventory Loaded;
    Loaded.SetHost(&Host);
    // Loaded shares the fixture's host and finds its objects by OID in the global collection.
    Loaded.LoadFromXML(*Saved);
    EXPECT_EQ(Groups(*Loaded.GetTools()), "Coin1,Coin2,Coin3|Key");
    EXPECT_EQ(Groups(*Loaded.GetItems()), "Gem1,Gem2|Vase");
    // All three coins are flagged held, and both gems are listed. Only Gem1 still has no take.
    EXPECT_EQ(Loaded.GetTools()->GetGroup(0)->GetTakenCount(), 3);
    EXPECT_EQ(Loaded.GetItems()->GetGroup(0)->GetInListCount(), 2);
    EXPECT_EQ(Loaded.GetItems()->GetGroup(0)->GetNotTakenCount(), 1);
    // Every item appears on the list, and those not yet taken once more; no group is reported
    // complete while a saved game loads.
    EXPECT_EQ(Calls(), "Appear(Gem1) Appear(Gem2) Appear(Vase) Appear(Gem1) Appear(Vase)");
    // The restoring state ends when loading returns.
    EXPECT_FALSE(Loaded.GetIsRestoring());
    EXPECT_EQ(Loaded.SaveToXML()->SaveToString(), Saved->SaveToString()) << "stable";

    // Take goes through the fixture's Inv, where Gem1 now completes the gem group, and the report
    // reaches the shared host.
    Take(Gem1);
    EXPECT_EQ(Calls(), "Collected(gem)") << "in play, groups are reported again";
    // TearDown clears only Inv, so Loaded is cleared here while its objects still exist.
    Loaded.Clear(ifsAll);
}

TEST_F(InventoryTest, SavedInventoriesLoad) {
    // Every object except Gem2 has been taken once.
    Make("Coin1", "coin", true)->SetTakingCount(1);
    Make("Coin2", "coin", true)->SetTakingCount(1);
    Make("Key", "", true)->SetTakingCount(1);
    Make("Gem1", "gem")->SetTakingCount(1);
    Make("Gem2", "gem");
    struct {
        const char* Xml;
        const char* Items;
        const char* Tools;
        int DataErrors;
    } const Table[] = {
        {"<Inventory/>", "", "", 0},
        // The first object of each group only, as older saved games hold them.
        {R"(<Inventory><Item OID="Gem1"/><Tool OID="Coin1"/><Tool OID="Key"/></Inventory>)", "Gem1",
         "Coin1|Key", 0},
        {R"(<Inventory><Tool OID="coin2"/><Tool OID="Coin1"/><Item OID="GEM2"/><Item OID="Gem1"/></Inventory>)",
         "Gem2,Gem1", "Coin2,Coin1", 0},
        {R"(<Inventory><Tool OID="Gone"/><Tool OID="Key"/><Item OID="Lost"/><Item OID="Gem2"/></Inventory>)",
         "Gem2", "Key", 2},
        {R"(<Inventory><Tool OID="Key"/><Tool OID="Key"/></Inventory>)", "", "Key", 0},
    };
    // The rows show that each written OID is loaded as it stands: no group is filled in from the
    // collection. Identifiers match regardless of case, and the written order decides the group
    // order. Unknown OIDs are skipped with one data error each, and a duplicate loads once.
    for (const auto& Case : Table) {
        SCOPED_TRACE(Case.Xml);
        Errors.clear();
        // Gem1 is put among the tools before each load. Its absence afterwards shows that loading
        // replaces both lists.
        Inv.GetTools()->Add(GameObjectCollector->GetByID("Gem1"), true); // replaced by loading
        Inv.LoadFromXML(*Parse(Case.Xml));
        EXPECT_EQ(Groups(*Inv.GetItems()), Case.Items);
        EXPECT_EQ(Groups(*Inv.GetTools()), Case.Tools);
        EXPECT_EQ(int(Errors.size()), Case.DataErrors);
        std::string Reported;
        for (const auto& Line : Errors)
            Reported += Line + "\n";
        if (Case.DataErrors) {
            // Each data error line names the missing identifier.
            EXPECT_NE(Reported.find("Gone"), std::string::npos) << Reported;
            EXPECT_NE(Reported.find("Lost"), std::string::npos) << Reported;
        }
    }
    // A Tool element without OID throws. The inventory still leaves its restoring state, and no
    // load in this test reported a completed group.
    EXPECT_THROW(Inv.LoadFromXML(*Parse(R"(<Inventory><Tool ID="Key"/></Inventory>)")), Exception);
    EXPECT_FALSE(Inv.GetIsRestoring()) << "a failed load leaves the inventory in play";
    EXPECT_EQ(Calls().find("Collected"), std::string::npos);
}

TEST_F(InventoryTest, SavingPutsTheHeldToolBackAndRestoresThePointer) {
    // Pointer is not registered in the collection. PointerOwner frees it at the end of the test.
    TGameObject* Pointer = new TGameObject(nullptr, "Pointer");
    TGPtr<TGameObject> PointerOwner(Pointer);
    Host.Pointer = Pointer;
    TGameObject* Coin1 = Make("Coin1", "coin", true);
    TGameObject* Coin2 = Make("Coin2", "coin", true);
    Take(Coin1);
    Take(Coin2);
    Log.clear();
    // On the cursor: out of the tools.
    Inv.Remove(Coin2);
    Host.Cursor = Coin2;
    // Saving puts the held tool back into the tools and calls SetPointerCursor, so both coins are
    // written as Tool elements.
    const TGPtr<TGXMLNode> Saved = Inv.SaveToXML();
    EXPECT_EQ(Groups(*Inv.GetTools()), "Coin1,Coin2");
    EXPECT_EQ(Host.Cursor, Pointer);
    EXPECT_EQ(Calls(), "PointerCursor") << "the group was complete before; saving does not report it";
    EXPECT_EQ(Saved->GetChilds("Tool").GetCount(), 2);

    // With Pointer or nothing on the cursor, saving neither calls the host nor changes the tools.
    Inv.SaveToXML();
    Host.Cursor = nullptr;
    Inv.SaveToXML();
    EXPECT_EQ(Calls(), "") << "an empty hand stays as it is";
    EXPECT_EQ(Groups(*Inv.GetTools()), "Coin1,Coin2");
}

// --- Scripts ------------------------------------------------------------------------------------

TEST_F(InventoryTest, ScriptsReachTheInventoryThroughItsDescription) {
    // The description exposes the same members under their script names. Add receives the object
    // and a boolean, like Inv.Add(Coin, true).
    const TGClassDesc* Desc = ClassDescOf(&Inv);
    ASSERT_NE(Desc, nullptr);
    EXPECT_EQ(Desc->GetName(), "TInventory");
    TGameObject* Coin = Make("Coin", "coin", true);
    Coin->SetIconURL("Icons\\Coin.png");
    const TGMemberValue AddArgs[] = {TGMemberValue::OfObject(Coin),
                                     TGMemberValue::Of(TGOleVariant::Boolean(true))};
    Desc->FindMethod("Add")->Invoke(&Inv, AddArgs);
    // The Tools property returns the inventory's own collection, not a copy.
    TGObject* Tools = Desc->FindProperty("Tools")->Getter(&Inv).Object;
    ASSERT_EQ(Tools, Inv.GetTools());
    const TGClassDesc* ToolsDesc = ClassDescOf(Tools);
    EXPECT_EQ(ToolsDesc->FindProperty("Count")->Getter(Tools).Variant.AsInteger(), 1);
    const TGMemberValue Zero[] = {TGMemberValue::Of(TGOleVariant::Integer(0))};
    // Group(0) returns the first slot, whose IconURL is Coin's icon.
    TGObject* Group = ToolsDesc->FindMethod("Group")->Invoke(Tools, Zero).Object;
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(ClassDescOf(Group)->FindProperty("IconURL")->Getter(Group).Variant.AsString(),
              "Icons\\Coin.png");
    Desc->FindProperty("ToolsCapacity")->Setter(&Inv, TGMemberValue::Of(TGOleVariant::Integer(3)));
    EXPECT_EQ(Inv.GetToolsCapacity(), 3);
    // Clear takes the flags as an integer, and ifTools clears only the tools.
    const TGMemberValue ToolsOnly[] = {TGMemberValue::Of(TGOleVariant::Integer(InventoryFlags(ifTools)))};
    Desc->FindMethod("Clear")->Invoke(&Inv, ToolsOnly);
    EXPECT_EQ(Inv.GetTools()->GetCount(), 0);
}

} // namespace
