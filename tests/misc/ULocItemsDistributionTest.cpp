// Item pages and the item distribution: pages and their capacity, the current page and its
// notification, the "ItemsDistribution" element, and the filling of the pages from a location's
// objects (page ranges, groups, hidden objects, shuffling) over many seeds of the random
// generator.
#include "ULocItemsDistribution.h"
#include "UGError.h"
#include "UGRandom.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using TIDs = std::vector<std::string>;

// Copies out the identifiers on page Index (0-based), in page order.
TIDs PageItems(const TLocItemsDistribution& D, int Index) {
    return D.GetItem(Index)->GetItems();
}

// The message of the engine exception Action raises; empty when it raises none.
template <typename F> std::string MessageOf(F&& Action) {
    // Only the engine's Exception is caught, so any other exception escapes and fails the test. An
    // action that returns normally gives an empty string, which the cases use to mean success.
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return {};
}

// --- Pages ----------------------------------------------------------------------------------------

TEST(LocItemsPageTest, AddRefusesAFullPage) {
    // For capacities 0, 1 and 3: filling to capacity leaves no space, one more Add fails with "Too
    // many items", and the failed Add leaves the count unchanged.
    for (int Capacity : {0, 1, 3}) {
        TLocItemsPage Page(nullptr, Capacity);
        for (int I = 0; I < Capacity; ++I)
            Page.Add("Obj" + std::to_string(I));
        EXPECT_EQ(Page.GetCount(), Capacity);
        EXPECT_EQ(Page.GetSpaceLeft(), 0);
        EXPECT_EQ(MessageOf([&] { Page.Add("OneTooMany"); }), "Too many items") << Capacity;
        EXPECT_EQ(Page.GetCount(), Capacity);
    }
    // A page made without arguments has capacity 0, so even its first Add fails.
    TLocItemsPage Default;
    EXPECT_EQ(Default.Capacity, 0);
    EXPECT_THROW(Default.Add("A"), Exception);
}

TEST(LocItemsPageTest, IndexOfIgnoresCaseAndClonesCopyEverything) {
    TLocItemsPage Page(nullptr, 4);
    Page.Add("Key");
    Page.Add("Candle");
    // IndexOf compares whole identifiers ignoring case: "CANDLE" finds index 1, but the prefix
    // "Cand" finds nothing (−1).
    EXPECT_EQ(Page.IndexOf("CANDLE"), 1);
    EXPECT_EQ(Page.IndexOf("key"), 0);
    EXPECT_EQ(Page.IndexOf("Cand"), -1);
    EXPECT_EQ(Page.GetItem(1), "Candle");
    EXPECT_THROW(Page.GetItem(2), Exception);

    // The clone carries the capacity and the items, and its list is its own: adding to it leaves
    // the original at two items.
    TGPtr<TLocItemsPage> Copy(static_cast<TLocItemsPage*>(Page.Clone(nullptr)));
    EXPECT_EQ(Copy->Capacity, 4);
    EXPECT_EQ(Copy->GetItems(), (TIDs{"Key", "Candle"}));
    Copy->Add("Rope");
    EXPECT_EQ(Page.GetCount(), 2);
}

TEST(LocItemsPageTest, CollectionsHoldOnlyPages) {
    TLocItemsDistribution D;
    // Only pages go into the collection: a plain clonable object or null fails with EInvalidCast
    // through Add or Insert, and nothing is added.
    TGPtr<TGClonableObject> NotAPage(new TGClonableObject());
    EXPECT_THROW(D.Add(NotAPage.get()), EInvalidCast);
    EXPECT_THROW(D.Add(nullptr), EInvalidCast);
    EXPECT_THROW(D.Insert(0, NotAPage.get()), EInvalidCast);
    EXPECT_EQ(D.GetCount(), 0);
}

// --- The current page -----------------------------------------------------------------------------

TEST(LocItemsDistributionTest, OnPageChangeIsToldBeforeTheIndexChanges) {
    TLocItemsDistribution D;
    D.AddNew(8);
    D.AddNew(8);
    std::vector<int> Seen; // the index current when the notification came
    D.SetOnPageChange([&](TLocItemsDistribution* Sender) {
        EXPECT_EQ(Sender, &D);
        Seen.push_back(Sender->GetCurrentPageIndex());
    });
    // The handler runs before the index moves, so it sees the old index: 0 → 1 records 0, 1 → 1
    // records 1, 1 → 2 records 1, 2 → −1 records 2.
    D.SetCurrentPageIndex(1);
    EXPECT_EQ(D.GetCurrentPage(), D.GetItem(1));
    D.SetCurrentPageIndex(1); // told again: every assignment counts
    D.SetCurrentPageIndex(2); // no such page
    EXPECT_EQ(D.GetCurrentPageIndex(), 2);
    EXPECT_EQ(D.GetCurrentPage(), nullptr);
    D.SetCurrentPageIndex(-1);
    EXPECT_EQ(D.GetCurrentPage(), nullptr);
    EXPECT_EQ(Seen, (std::vector<int>{0, 1, 1, 2}));

    // Clearing frees the pages and goes back to page 0, telling it.
    D.Clear();
    EXPECT_EQ(D.GetCount(), 0);
    EXPECT_EQ(D.GetCurrentPageIndex(), 0);
    // The notification came while the index was still −1, before the reset to 0.
    EXPECT_EQ(Seen.back(), -1);
    EXPECT_EQ(D.GetCurrentPage(), nullptr);
}

TEST(LocItemsDistributionTest, AssignToCopiesPagesThenIndexThenNotification) {
    TLocItemsDistribution Source;
    Source.AddNew(8)->Add("A");
    Source.AddNew(9)->Add("B");
    Source.SetCurrentPageIndex(1);
    // The source's handler is set after its index, so SourceCalls counts only calls made after the
    // assignment.
    int SourceCalls = 0;
    Source.SetOnPageChange([&](TLocItemsDistribution*) { ++SourceCalls; });

    TLocItemsDistribution Dest;
    Dest.AddNew(3);
    Dest.SetCurrentPageIndex(0);
    std::vector<std::string> Log;
    Dest.SetOnPageChange([&](TLocItemsDistribution* Sender) {
        Log.push_back(std::to_string(Sender->GetCount()) + "@" +
                      std::to_string(Sender->GetCurrentPageIndex()));
    });
    // Assign first clears Dest, notifying with no page left (0@0). It then copies the pages and
    // assigns the copied index 1, whose notification sees both copied pages and the old index
    // (2@0). Last it takes over the source's handler.
    Dest.Assign(&Source);
    // Clearing told it with no page left, the copied index with the copied pages in place.
    EXPECT_EQ(Log, (std::vector<std::string>{"0@0", "2@0"}));
    EXPECT_EQ(Dest.GetCurrentPageIndex(), 1);
    ASSERT_EQ(Dest.GetCount(), 2);
    EXPECT_EQ(Dest.GetItem(1)->Capacity, 9);
    EXPECT_EQ(PageItems(Dest, 1), (TIDs{"B"}));
    // The pages are copies owned by Dest and are not shared with Source.
    EXPECT_NE(Dest.GetItem(0), Source.GetItem(0));
    EXPECT_EQ(Dest.GetItem(0)->GetOwner(), &Dest);
    // The notification came along.
    Dest.SetCurrentPageIndex(0);
    // Dest now calls the source's handler, so its change raised SourceCalls and left Log at two
    // entries.
    EXPECT_EQ(SourceCalls, 1);
    EXPECT_EQ(Log.size(), 2u);

    // A plain page collection receives the pages.
    TLocItemsPageCollection Pages;
    Pages.Assign(&Source);
    EXPECT_EQ(Pages.GetCount(), 2);
    TGObject Other;
    // AssignTo accepts page collections only; a plain TGObject as target fails with EInvalidCast.
    EXPECT_THROW(Source.AssignTo(&Other), EInvalidCast);
}

// --- The saved form -------------------------------------------------------------------------------

TEST(LocItemsDistributionTest, SavedFormRoundTrips) {
    TLocItemsDistribution D;
    TLocItemsPage* First = D.AddNew(8);
    First->Add("Key");
    First->Add("Candle & \"Wick\"");
    D.AddNew(10)->Add("Rope");
    D.AddNew(8);
    D.SetCurrentPageIndex(1);
    const std::string Text = D.SaveToXML()->SaveToString(0);
    // The expected text has CRLF line ends and two-space nesting. The ampersand and quotes in the
    // ID are escaped, and the empty third page closes itself.
    EXPECT_EQ(Text, "<ItemsDistribution CurrentPageIndex=\"1\">\r\n"
                    "  <Page Capacity=\"8\">\r\n"
                    "    <Item ID=\"Key\"/>\r\n"
                    "    <Item ID=\"Candle &amp; &quot;Wick&quot;\"/>\r\n"
                    "  </Page>\r\n"
                    "  <Page Capacity=\"10\">\r\n"
                    "    <Item ID=\"Rope\"/>\r\n"
                    "  </Page>\r\n"
                    "  <Page Capacity=\"8\"/>\r\n"
                    "</ItemsDistribution>\r\n");

    TGXMLNode Parsed;
    Parsed.LoadFromString(Text);
    TLocItemsDistribution Loaded;
    std::vector<int> Seen;
    Loaded.SetOnPageChange([&](TLocItemsDistribution* Sender) { Seen.push_back(Sender->GetCount()); });
    Loaded.LoadFromXML(Parsed);
    EXPECT_EQ(Seen, (std::vector<int>{3})); // the index is assigned after the pages are in
    EXPECT_EQ(Loaded.GetCurrentPageIndex(), 1);
    ASSERT_EQ(Loaded.GetCount(), 3);
    EXPECT_EQ(PageItems(Loaded, 0), (TIDs{"Key", "Candle & \"Wick\""}));
    EXPECT_EQ(Loaded.GetItem(1)->Capacity, 10);
    EXPECT_EQ(Loaded.SaveToXML()->SaveToString(0), Text);

    // Loading appends to the pages present.
    Loaded.LoadFromXML(Parsed);
    EXPECT_EQ(Loaded.GetCount(), 6);
    // The second load added pages 4 to 6, and index 5 is a copy of the empty third page.
    EXPECT_EQ(PageItems(Loaded, 5), TIDs{});
}

TEST(LocItemsDistributionTest, SavedFormDefaultsAndRequiredAttributes) {
    const struct {
        const char* Document;
        int Pages;
        int CurrentPageIndex;
        const char* Error;
    } Cases[] = {
        {"<ItemsDistribution/>", 0, 0, ""},
        {"<ItemsDistribution CurrentPageIndex=\"0\"><Page Capacity=\"8\"/></ItemsDistribution>", 1, 0, ""},
        // A saved page is taken as saved, even beyond its capacity.
        {"<ItemsDistribution><Page Capacity=\"1\"><Item ID=\"A\"/><Item "
         "ID=\"B\"/></Page></ItemsDistribution>",
         1, 0, ""},
        {"<ItemsDistribution><Page/></ItemsDistribution>", 0, 0, "Attribute \"Capacity\" not found"},
        {"<ItemsDistribution><Page Capacity=\"8\"><Item/></Page></ItemsDistribution>", 0, 0,
         "Attribute \"ID\" not found"},
    };
    // Each case starts from index 5, so the cases that load also show that a document without
    // CurrentPageIndex sets it to 0. A missing Capacity or ID fails the load with no page added,
    // even when the failing Item sits in an otherwise good page.
    for (const auto& Case : Cases) {
        TGXMLNode Node;
        Node.LoadFromString(Case.Document);
        TLocItemsDistribution D;
        D.SetCurrentPageIndex(5);
        EXPECT_EQ(MessageOf([&] { D.LoadFromXML(Node); }), Case.Error) << Case.Document;
        EXPECT_EQ(D.GetCount(), Case.Pages) << Case.Document;
        if (*Case.Error) continue;
        EXPECT_EQ(D.GetCurrentPageIndex(), Case.CurrentPageIndex) << Case.Document;
        // An index of 0 is not written.
        EXPECT_FALSE(D.SaveToXML()->HasAttr("CurrentPageIndex")) << Case.Document;
    }
    TGXMLNode Node;
    Node.LoadFromString("<ItemsDistribution><Page Capacity=\"1\"><Item ID=\"A\"/><Item ID=\"B\"/></Page>"
                        "</ItemsDistribution>");
    TLocItemsDistribution D;
    D.LoadFromXML(Node);
    // The over-full page has capacity 1 and two items, so SpaceLeft is 1 − 2 = −1, and Add still
    // refuses it.
    EXPECT_EQ(D.GetItem(0)->GetSpaceLeft(), -1);
    EXPECT_THROW(D.GetItem(0)->Add("C"), Exception);
}

// --- Filling the pages ----------------------------------------------------------------------------

struct TObjSpec {
    // The defaults give a simple, unconstrained object: any page from the first, no group, not
    // hidden, not taken.
    TObjSpec() = default;
    TObjSpec(std::string AID, int APageMin = 0, int APageMax = 99, std::string AGroup = {},
             std::string AHiddenBy = {}, int ATaken = 0)
        : ID(std::move(AID)), PageMin(APageMin), PageMax(APageMax), Group(std::move(AGroup)),
          HiddenBy(std::move(AHiddenBy)), Taken(ATaken) {}

    std::string ID;
    int PageMin = 0;
    // PageMax 0 takes the object off the hint list and off every page, as the "Off" cases show.
    int PageMax = 99; // on the hint list
    std::string Group;
    std::string HiddenBy;
    int Taken = 0; // TakingCount
};

// A location's objects in drawing order.
class TObjects {
public:
    // Builds the objects in order; List is the drawing order passed to FillItemsDistribution.
    explicit TObjects(const std::vector<TObjSpec>& Specs) {
        for (const TObjSpec& Spec : Specs)
            Add(Spec);
    }
    // Each object gets the graphic gfx\<ID>.png, which the icon test expects to become its icon.
    TGameObject* Add(const TObjSpec& Spec) {
        FOwned.emplace_back(new TGameObject(nullptr, Spec.ID));
        TGameObject* Obj = FOwned.back().get();
        Obj->SetPageMin(Spec.PageMin);
        Obj->SetPageMax(Spec.PageMax);
        Obj->SetGroupID(Spec.Group);
        Obj->SetHiddenBy(Spec.HiddenBy);
        Obj->SetTakingCount(Spec.Taken);
        Obj->SetGfxURL("gfx\\" + Spec.ID + ".png");
        List.push_back(Obj);
        return Obj;
    }
    // Exact, case-sensitive match on the identifier; gives null when no object has it.
    TGameObject* operator[](std::string_view ID) const {
        for (TGameObject* Obj : List)
            if (Obj->GetID() == ID) return Obj;
        return nullptr;
    }
    std::vector<TGameObject*> List;

private:
    // Owns every object and keeps it alive, while List only points into it.
    std::vector<TGPtr<TGameObject>> FOwned;
};

// Makes Count simple objects Prefix0, Prefix1 and so on, all with the same page range.
std::vector<TObjSpec> Simple(const std::string& Prefix, int Count, int PageMin = 0, int PageMax = 99) {
    std::vector<TObjSpec> Result;
    for (int I = 0; I < Count; ++I)
        Result.push_back({Prefix + std::to_string(I), PageMin, PageMax, "", "", 0});
    return Result;
}

std::vector<TObjSpec> Concat(std::vector<std::vector<TObjSpec>> Parts) {
    std::vector<TObjSpec> Result;
    for (auto& Part : Parts)
        Result.insert(Result.end(), Part.begin(), Part.end());
    return Result;
}

// The page (1-based) listing ID; 0 when none does.
int PageOf(const TLocItemsDistribution& D, std::string_view ID) {
    for (int I = 0; I < D.GetCount(); ++I)
        if (D.GetItem(I)->IndexOf(ID) >= 0) return I + 1;
    return 0;
}

// RandSeed is global and each test may set it, so it is restored after every test to leave other
// tests unaffected.
class FillTest : public ::testing::Test {
protected:
    void SetUp() override { SavedSeed = RandSeed; }
    void TearDown() override { RandSeed = SavedSeed; }
    std::uint32_t SavedSeed = 0;
};

TEST_F(FillTest, UnconstrainedObjectsFillThePagesAndTheRestLeaveTheHintList) {
    for (std::uint32_t Seed : {1u, 2u, 77u, 123456u}) {
        RandSeed = Seed;
        TObjects Objs(Simple("Obj", 20));
        TLocItemsDistribution D;
        // 20 free objects go onto 2 pages of capacity 8, so 16 are placed and 4 get no page. An
        // unconstrained object without a page leaves the hint list, while every placed one stays
        // on it.
        FillItemsDistribution(D, Objs.List, 2, false);
        ASSERT_EQ(D.GetCount(), 2);
        EXPECT_EQ(D.GetItem(0)->GetCount(), 8);
        EXPECT_EQ(D.GetItem(1)->GetCount(), 8);
        EXPECT_EQ(D.GetItem(0)->Capacity, 8);
        int OffList = 0;
        for (TGameObject* Obj : Objs.List) {
            const bool Placed = PageOf(D, Obj->GetID()) > 0;
            EXPECT_EQ(Obj->GetAddToHintList(), Placed) << Obj->GetID();
            OffList += Placed ? 0 : 1;
        }
        EXPECT_EQ(OffList, 4);
        EXPECT_EQ(D.GetCurrentPageIndex(), 0);
    }
}

TEST_F(FillTest, EdgeCases) {
    struct TExpect {
        TExpect(std::string AID, int APage, bool AOnHintList, int APageMax = -99)
            : ID(std::move(AID)), Page(APage), OnHintList(AOnHintList), PageMax(APageMax) {}
        std::string ID;
        int Page;        // 1-based; 0: on no page
        bool OnHintList; //
        int PageMax;     // checked unless -99
    };
    struct TCase {
        TCase(const char* AName, std::vector<TObjSpec> AObjects, int APageCount, std::vector<TExpect> AExpect,
              std::vector<int> ACapacities, bool ANoShuffle = false)
            : Name(AName), Objects(std::move(AObjects)), PageCount(APageCount), Expect(std::move(AExpect)),
              Capacities(std::move(ACapacities)), NoShuffle(ANoShuffle) {}
        const char* Name;
        std::vector<TObjSpec> Objects;
        int PageCount;
        std::vector<TExpect> Expect;
        std::vector<int> Capacities; // of every page; empty: not checked
        bool NoShuffle;
    };
    // Nine objects ranged 2..2, unshuffled, fill page 2 with C0 to C7 and leave C8 without a page
    // but on the list. G1, G2 and G3 share page 1, which grows from 8 by one for each member after
    // the first, to 10. Group names match ignoring case ("Vase", "vase"), and G2 follows its group
    // to the full page 1 despite its own range 2..3, growing that page to 9.
    const TCase Cases[] = {
        {"range 2..2 goes on page 2", Concat({Simple("F", 20), {{"C", 2, 2}}}), 2, {{"C", 2, true}}, {8, 8}},
        {"range 2..2 with page 2 full stays on the list without a page",
         Concat({Simple("C", 9, 2, 2)}),
         2,
         {{"C0", 2, true}, {"C8", 0, true, 2}},
         {8, 8},
         true},
        {"PageMin beyond the last page: no page, still on the list",
         {{"Late", 3, 99}},
         2,
         {{"Late", 0, true, 99}},
         {}},
        {"PageMin beyond PageMax: no page, still on the list", {{"Odd", 2, 1}}, 3, {{"Odd", 0, true, 1}}, {}},
        {"PageMax limits the range", Concat({Simple("A", 7), {{"Low", 0, 1}}}), 2, {{"Low", 1, true}}, {}},
        {"PageMax above the page count is cut to it", {{"Hi", 0, 50}}, 3, {{"Hi", 1, true}}, {}},
        {"a hidden object goes on the last page, which takes no simple object",
         Concat({Simple("F", 20), {{"H", 0, 99, "", "Cover"}}}),
         3,
         {{"H", 3, true}},
         {8, 8, 8}},
        {"a hidden object takes the last page of its own range",
         {{"H", 1, 2, "", "Cover"}, {"S", 0, 99}},
         3,
         {{"H", 2, true}, {"S", 1, true}},
         {}},
        {"three members of a group share a page grown by 2",
         {{"G1", 0, 99, "Vase"}, {"X", 0, 99}, {"G2", 0, 99, "Vase"}, {"G3", 0, 99, "Vase"}},
         1,
         {{"G1", 1, true}, {"G2", 1, true}, {"G3", 1, true}, {"X", 1, true}},
         {10}},
        {"group members do not take the room of others: a full page still takes them",
         Concat({{{"G1", 1, 1, "Vase"}}, Simple("F", 7, 1, 1), {{"G2", 2, 3, "vase"}}}),
         3,
         {{"G1", 1, true}, {"F6", 1, true}, {"G2", 1, true}},
         {9, 8, 8}},
        {"a simple member of a hidden object's group joins the hidden page",
         {{"H", 0, 99, "Pair", "Cover"}, {"S", 0, 99, "Pair"}, {"T", 0, 99}},
         2,
         {{"H", 2, true}, {"S", 2, true}, {"T", 1, true}},
         {8, 9}},
        {"taken objects and objects off the list are left alone",
         {{"Taken", 0, 99, "", "", 1}, {"Off", 0, 0}, {"On", 0, 99}},
         1,
         {{"Taken", 0, true}, {"Off", 0, false, 0}, {"On", 1, true}},
         {}},
        {"no pages: nothing is placed, hidden objects neither",
         {{"S", 0, 99}, {"H", 0, 99, "", "Cover"}, {"C", 1, 99}, {"HC", 1, 99, "", "Cover"}},
         0,
         {{"S", 0, false}, {"H", 0, false}, {"C", 0, true}, {"HC", 0, true}},
         {}},
    };
    // Hidden objects take the last page of their range and keep it to themselves, so with 20 free
    // objects on 3 pages the last page holds only H. With no pages, an object leaves the hint list
    // unless it has a PageMin, so C and HC stay on it. Each case runs under three seeds because
    // the outcome must not depend on the shuffle.
    for (const auto& Case : Cases) {
        for (std::uint32_t Seed : {3u, 4u, 5u}) {
            RandSeed = Seed;
            TObjects Objs(Case.Objects);
            TLocItemsDistribution D;
            FillItemsDistribution(D, Objs.List, Case.PageCount, Case.NoShuffle);
            EXPECT_EQ(D.GetCount(), std::max(Case.PageCount, 0)) << Case.Name;
            for (const TExpect& E : Case.Expect) {
                EXPECT_EQ(PageOf(D, E.ID), E.Page) << Case.Name << ": " << E.ID;
                EXPECT_EQ(Objs[E.ID]->GetAddToHintList(), E.OnHintList) << Case.Name << ": " << E.ID;
                // −99 marks a PageMax left unchecked. Where it is checked, filling must leave the
                // object's own PageMax as it was.
                if (E.PageMax != -99) {
                    EXPECT_EQ(Objs[E.ID]->GetPageMax(), E.PageMax) << Case.Name << ": " << E.ID;
                }
            }
            if (!Case.Capacities.empty()) {
                std::vector<int> Capacities;
                for (int I = 0; I < D.GetCount(); ++I)
                    Capacities.push_back(D.GetItem(I)->Capacity);
                EXPECT_EQ(Capacities, Case.Capacities) << Case.Name;
            }
        }
    }
}

TEST_F(FillTest, HiddenObjectsOnlyShareTheirPageWithHiddenObjects) {
    RandSeed = 9;
    // 30 free and 2 hidden objects go onto 3 pages. The hidden pair takes page 3 alone, in drawing
    // order, and pages 1 and 2 take 8 simple objects each, leaving 14 without a page.
    TObjects Objs(Concat({Simple("F", 30), {{"H1", 0, 99, "", "Cover"}, {"H2", 0, 99, "", "Cover"}}}));
    TLocItemsDistribution D;
    FillItemsDistribution(D, Objs.List, 3, false);
    EXPECT_EQ(PageItems(D, 2), (TIDs{"H1", "H2"}));
    EXPECT_EQ(D.GetItem(0)->GetCount() + D.GetItem(1)->GetCount(), 16);
}

TEST_F(FillTest, Failures) {
    const struct {
        const char* Name;
        std::vector<TObjSpec> Objects;
        const char* Message;
    } Cases[] = {
        {"negative PageMin", {{"Key", -1, 99}}, "Game object Key has negative (-1) PageMin value!"},
        {"negative PageMax", {{"Key", 0, -3}}, "Game object Key has negative (-3) PageMax value!"},
        {"PageMin is checked first", {{"Key", -2, -3}}, "Game object Key has negative (-2) PageMin value!"},
        {"a taken object is not checked", {{"Key", -2, -3, "", "", 1}}, ""},
        {"simple objects come after the hidden ones, which take the room",
         Concat({Simple("F", 8, 1, 1), {{"H", 1, 1, "", "Cover"}}}), ""},
        {"hidden objects beyond the room of their range",
         {{"H0", 2, 2, "", "C"},
          {"H1", 2, 2, "", "C"},
          {"H2", 2, 2, "", "C"},
          {"H3", 2, 2, "", "C"},
          {"H4", 2, 2, "", "C"},
          {"H5", 2, 2, "", "C"},
          {"H6", 2, 2, "", "C"},
          {"H7", 2, 2, "", "C"},
          {"H8", 2, 2, "", "C"}},
         "Failed to add game object H8 - no spare page space found."},
        {"a hidden object whose range holds no page",
         {{"H", 3, 99, "", "C"}},
         "Failed to add game object H - no spare page space found."},
    };
    // Every case fills 2 pages. Negative ranges are reported by object, PageMin before PageMax,
    // but a taken object is not checked. Nine hidden objects fixed to page 2 overflow its 8
    // places, so the ninth, H8, fails, and a hidden object whose range starts beyond the last page
    // fails the same way. When the hidden H takes a place on page 1, one of the eight F objects
    // just goes without a page and nothing fails.
    for (const auto& Case : Cases) {
        TObjects Objs(Case.Objects);
        TLocItemsDistribution D;
        EXPECT_EQ(MessageOf([&] { FillItemsDistribution(D, Objs.List, 2, false); }), Case.Message)
            << Case.Name;
    }
}

TEST_F(FillTest, IconsComeFromTheGraphicWhereMissing) {
    TObjects Objs({{"NoIcon", 0, 99}, {"Icon", 0, 99}, {"Off", 0, 0}});
    Objs["Icon"]->SetIconURL("gfx\\Own.png");
    TLocItemsDistribution D;
    // Objects that stay on the hint list take their graphic as icon when they have none. An icon
    // of their own is kept, and Off, with PageMax 0, gets none.
    FillItemsDistribution(D, Objs.List, 1, false);
    EXPECT_EQ(Objs["NoIcon"]->GetIconURL(), "gfx\\NoIcon.png");
    EXPECT_EQ(Objs["Icon"]->GetIconURL(), "gfx\\Own.png");
    EXPECT_EQ(Objs["Off"]->GetIconURL(), "");
}

TEST_F(FillTest, ADistributionWithPagesIsLeftAsItIs) {
    TObjects Objs(Simple("Obj", 3));
    TLocItemsDistribution D;
    D.AddNew(8)->Add("Saved");
    D.SetCurrentPageIndex(0);
    int Calls = 0;
    D.SetOnPageChange([&](TLocItemsDistribution*) { ++Calls; });
    // A distribution that already has pages is not filled again: no page is added, no notification
    // comes, and no icon is set on the objects.
    FillItemsDistribution(D, Objs.List, 2, false);
    ASSERT_EQ(D.GetCount(), 1);
    EXPECT_EQ(PageItems(D, 0), (TIDs{"Saved"}));
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Objs["Obj0"]->GetIconURL(), "");

    // Filling an empty one tells the page change.
    TLocItemsDistribution Empty;
    Empty.SetOnPageChange([&](TLocItemsDistribution*) { ++Calls; });
    // An empty one is filled, which notifies at least once and leaves page 0 current.
    FillItemsDistribution(Empty, Objs.List, 2, false);
    EXPECT_GE(Calls, 1);
    EXPECT_EQ(Empty.GetCurrentPageIndex(), 0);
}

TEST_F(FillTest, WithoutShufflingTheDrawingOrderIsKept) {
    const std::vector<TObjSpec> Specs = Concat({Simple("A", 5), Simple("B", 3, 1, 2), Simple("C", 4, 2, 2)});
    TIDs First;
    for (std::uint32_t Seed : {1u, 99u}) {
        RandSeed = Seed;
        TObjects Objs(Specs);
        TLocItemsDistribution D;
        // Unshuffled, each object goes to the first page of its range with room: C0 to C3 to page
        // 2, then B0 to B2 and A0 to A4 to page 1, which fills its 8 places.
        FillItemsDistribution(D, Objs.List, 2, true);
        TIDs All = PageItems(D, 0);
        TIDs Second = PageItems(D, 1);
        All.push_back("|");
        All.insert(All.end(), Second.begin(), Second.end());
        // C (range 1 page) first, then B (2 pages), then A (no constraint).
        EXPECT_EQ(All, (TIDs{"B0", "B1", "B2", "A0", "A1", "A2", "A3", "A4", "|", "C0", "C1", "C2", "C3"}));
        // Both seeds must give the same result, since nothing is shuffled.
        if (First.empty())
            First = All;
        else
            EXPECT_EQ(All, First);
    }
}

TEST_F(FillTest, ShufflingMovesEveryObjectAndRepeatsWithTheSeed) {
    std::map<TIDs, int> Orders;
    for (std::uint32_t Seed = 1; Seed <= 200; ++Seed) {
        RandSeed = Seed;
        TObjects Objs(Simple("Obj", 8));
        TLocItemsDistribution D;
        FillItemsDistribution(D, Objs.List, 1, false);
        const TIDs Order = PageItems(D, 0);
        ASSERT_EQ(Order.size(), 8u);
        for (int I = 0; I < 8; ++I)
            EXPECT_NE(Order[std::size_t(I)], "Obj" + std::to_string(I)) << "seed " << Seed;
        ++Orders[Order];

        // The same seed again, on fresh objects, must give the same order.
        RandSeed = Seed;
        TObjects Again(Simple("Obj", 8));
        TLocItemsDistribution D2;
        FillItemsDistribution(D2, Again.List, 1, false);
        EXPECT_EQ(PageItems(D2, 0), Order) << "seed " << Seed;
    }
    // More than 100 distinct orders over 200 seeds show that the seed drives the shuffle.
    EXPECT_GT(Orders.size(), 100u);
}

// Random locations over many seeds: whatever the shuffle does, every object keeps to its range,
// groups share a page grown for them, hidden objects keep their pages to themselves, no page
// holds more than its capacity, and an object goes without a page only when no page of its range
// had room.
TEST_F(FillTest, RandomLocationsKeepEveryRule) {
    for (std::uint32_t Seed = 1; Seed <= 300; ++Seed) {
        // The multiplier spreads consecutive seeds apart. The seed also drives the page count, the
        // object count and each object's kind and range below.
        RandSeed = Seed * 2654435761u;
        const int PageCount = 1 + Random(4);
        std::vector<TObjSpec> Specs;
        std::map<std::string, std::pair<int, int>> GroupRange;
        const int Count = 5 + Random(40);
        for (int I = 0; I < Count; ++I) {
            TObjSpec Spec;
            Spec.ID = "O" + std::to_string(I);
            const int Kind = Random(10);
            Spec.PageMin = Random(3) == 0 ? 0 : 1 + Random(PageCount + 1);
            Spec.PageMax = Random(4) == 0 ? 99 : std::max(Spec.PageMin, 1) + Random(PageCount);
            // Kind picks the object's role: hidden (kind 0, but only on every third index, since
            // kind 0 elsewhere becomes a group member), group member, taken, off the hint list
            // with PageMax 0, or simple.
            if (Kind == 0 && I % 3 == 0) {
                Spec.HiddenBy = "Cover";
            } else if (Kind <= 2) {
                // Group members share their range.
                Spec.Group = "G" + std::to_string(Random(4));
                // The first member of a group fixes its range and later members copy it, so all
                // members share one range.
                auto [At, New] = GroupRange.try_emplace(Spec.Group, Spec.PageMin, Spec.PageMax);
                Spec.PageMin = At->second.first;
                Spec.PageMax = At->second.second;
            } else if (Kind == 3) {
                Spec.Taken = 1;
            } else if (Kind == 4) {
                Spec.PageMax = 0;
            }
            Specs.push_back(Spec);
        }
        TObjects Objs(Specs);
        TLocItemsDistribution D;
        const std::string Error = MessageOf([&] { FillItemsDistribution(D, Objs.List, PageCount, false); });
        // Seeds whose fill fails skip all the rule checks below.
        if (!Error.empty()) {
            // Only hidden objects may fail, when their range has no room (or no page).
            EXPECT_NE(Error.find("no spare page space found"), std::string::npos) << Error;
            continue;
        }
        SCOPED_TRACE("seed " + std::to_string(Seed));
        ASSERT_EQ(D.GetCount(), PageCount);
        EXPECT_EQ(D.GetCurrentPageIndex(), 0);

        // Counts how often each ID appears across the pages; no object may be listed twice.
        std::map<std::string, int> Listed;
        for (int P = 0; P < PageCount; ++P)
            for (const std::string& ID : D.GetItem(P)->GetItems())
                ++Listed[ID];
        // Where each object went, its group's page, the pages holding hidden objects, and how many
        // group members joined each page.
        std::vector<int> PageOfObj;
        std::map<std::string, int> GroupPage;
        std::vector<bool> HiddenPage(std::size_t(PageCount), false);
        std::map<int, int> Joined;
        for (std::size_t I = 0; I < Specs.size(); ++I) {
            const TObjSpec& Spec = Specs[I];
            const int Page = PageOf(D, Spec.ID);
            PageOfObj.push_back(Page);
            EXPECT_LE(Listed[Spec.ID], 1) << Spec.ID;
            if (Page == 0) continue;
            if (!Spec.HiddenBy.empty()) HiddenPage[std::size_t(Page - 1)] = true;
            if (!Spec.Group.empty()) {
                auto [At, New] = GroupPage.try_emplace(Spec.Group, Page);
                EXPECT_EQ(At->second, Page) << "group " << Spec.Group;
                // Each placed member after its group's first one grew its page by one, and Joined
                // counts these per page.
                if (!New) ++Joined[Page];
            }
        }
        for (std::size_t I = 0; I < Specs.size(); ++I) {
            const TObjSpec& Spec = Specs[I];
            TGameObject* Obj = Objs.List[I];
            const int Page = PageOfObj[I];
            // Taken objects and those off the hint list get no page and keep their PageMax.
            if (Spec.Taken > 0 || Spec.PageMax == 0) {
                EXPECT_EQ(Page, 0) << Spec.ID;
                EXPECT_EQ(Obj->GetPageMax(), Spec.PageMax) << Spec.ID;
                continue;
            }
            // PageMin 0 means the range starts at page 1, and the range ends at PageMax cut to the
            // page count.
            const int First = Spec.PageMin == 0 ? 1 : Spec.PageMin;
            const int Last = std::min(PageCount, Spec.PageMax);
            if (Page > 0) {
                EXPECT_GE(Page, First) << Spec.ID;
                EXPECT_LE(Page, Last) << Spec.ID;
                EXPECT_TRUE(Obj->GetAddToHintList()) << Spec.ID;
                continue;
            }
            // Without a page: no page of its range had room (pages with hidden objects take no
            // simple object), and it leaves the hint list only when it has no PageMin.
            EXPECT_TRUE(Spec.HiddenBy.empty()) << Spec.ID;
            // An unplaced group member is allowed only when no member of its group was placed,
            // since a placed member would have drawn it to that page.
            EXPECT_TRUE(Spec.Group.empty() || !GroupPage.count(Spec.Group)) << Spec.ID;
            for (int P = First; P <= Last; ++P)
                EXPECT_TRUE(HiddenPage[std::size_t(P - 1)] || D.GetItem(P - 1)->GetSpaceLeft() <= 0)
                    << Spec.ID << " page " << P;
            EXPECT_EQ(Obj->GetAddToHintList(), Spec.PageMin > 0) << Spec.ID;
        }
        for (int P = 0; P < PageCount; ++P) {
            const TLocItemsPage* Page = D.GetItem(P);
            EXPECT_LE(Page->GetCount(), Page->Capacity) << "page " << P + 1;
            // Each page's capacity is the initial one plus one for each joining group member, and
            // a page holding a hidden object must hold only hidden objects.
            EXPECT_EQ(Page->Capacity, ItemsPageInitialCapacity + Joined[P + 1]) << "page " << P + 1;
            if (!HiddenPage[std::size_t(P)]) continue;
            for (const std::string& ID : Page->GetItems())
                EXPECT_FALSE(Objs[ID]->GetHiddenBy().empty()) << ID << " on hidden page " << P + 1;
        }
    }
}

// --- Scripts --------------------------------------------------------------------------------------

TEST(LocItemsDistributionScriptTest, ScriptsReadThePages) {
    // The three classes must be registered for scripts, with the distribution deriving from the
    // page collection. CurrentPageIndex must have no script setter, so scripts can read the
    // current page but not change it.
    for (const char* Class : {"TLocItemsPage", "TLocItemsPageCollection", "TLocItemsDistribution"})
        EXPECT_NE(FindClassDesc(Class), nullptr) << Class;
    EXPECT_EQ(FindClassDesc("TLocItemsDistribution")->GetParent(), FindClassDesc("TLocItemsPageCollection"));
    EXPECT_FALSE(FindClassDesc("TLocItemsDistribution")->FindProperty("CurrentPageIndex")->Setter);

    TScriptProcessor Processor;
    TLocItemsDistribution D;
    D.AddNew(8)->Add("Key");
    TLocItemsPage* Second = D.AddNew(9);
    Second->Add("Rope");
    Second->Add("Candle");
    D.SetCurrentPageIndex(1);
    // The expected parts are 2 pages, current index 1, item 1 of page 2 "Candle", space 9 − 2 = 7,
    // capacity 8 for page 0, and "KEY" found at 0 ignoring case.
    Processor.AddObject("Pages", &D, false);
    EXPECT_EQ(
        Processor
            .Eval(
                "var P = O.Pages; P.Count + '/' + P.CurrentPageIndex + '/' + P.CurrentPage.Items(1) + '/' + "
                "P.CurrentPage.SpaceLeft + '/' + P.Items(0).Capacity + '/' + P.Items(0).IndexOf('KEY')",
                "test")
            .AsString(),
        "2/1/Candle/7/8/0");
}

} // namespace
