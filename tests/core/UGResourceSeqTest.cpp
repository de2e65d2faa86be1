/*
 * Checks TGResourceSeq, a sequence of timed terms whose values are resources from a
 * TGResourceLibrary. Each term holds its own reference on its resource. The sequence subscribes to
 * a resource's destruction only once, however many terms hold it, and drops that subscription
 * together with the last term. A freed resource leaves its terms empty. The fixture registers TDoc
 * for .doc files and loads two documents from memory; the later tests check the XML, binary and
 * Clone copies and the refusal of values that are not resources.
 */
#include "UGResourceSeq.h"
#include "MemoryFileSystem.h"
#include "ResourceTestSupport.h"
#include "UGStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ResourceSeqTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource registry outlives each test, so it is cleared in both SetUp and TearDown.
        UnregisterAllResources();
        RegisterResource<TDoc>("win", {".doc"});
        auto* Files = new TMemoryFileSystem();
        Files->Put("win\\A.doc", "<Doc Title=\"a\"/>");
        Files->Put("win\\Pics\\B.doc", "<Doc Title=\"b\"/>");
        Library.Load(Files, rdtCommon);
        A = Library.GetResource("A.doc");
        B = Library.GetResource("Pics\\B.doc");
    }
    void TearDown() override { UnregisterAllResources(); }

    // How many handlers watch Resource's destruction.
    static int Subscriptions(TGResource* Resource) {
        return Resource->SubscriberCount(TGNotification::Of(Resource, &TGObject::NotifyDestroy));
    }

    TGResourceLibrary Library;
    TGResource* A = nullptr;
    TGResource* B = nullptr;
};

TEST_F(ResourceSeqTest, TermsCountTheirReferences) {
    // Counts are compared with Base, the subscriptions that exist before any sequence, not with
    // zero.
    const int Base = Subscriptions(A);
    {
        TGResourceSeq Seq("GfxURL");
        EXPECT_EQ(Seq.GetResValue(0), nullptr);
        Seq.SetResValue(0, A);
        const int Subscribed = Subscriptions(A);
        EXPECT_GT(Subscribed, Base);
        Seq.SetResValue(100, A);
        Seq.SetResValue(200, B);
        // Terms 0 and 100 hold A, and term 200 holds B.
        EXPECT_EQ(A->GetRefCount(), 2);
        EXPECT_EQ(B->GetRefCount(), 1);
        EXPECT_EQ(Subscriptions(A), Subscribed); // one subscription per resource, not per term
        // Time 150 falls between the terms at 100 and 200, so it reads A, the value of the latest
        // term before it.
        EXPECT_EQ(Seq.GetResValue(150), A);
        EXPECT_TRUE(Seq.HasReferenceTo(B));

        // Replacing one of A's terms keeps the subscription: another term still holds A.
        Seq.SetResValue(0, B);
        EXPECT_EQ(A->GetRefCount(), 1);
        EXPECT_EQ(Subscriptions(A), Subscribed);
        // The last term that held A lets it go entirely.
        Seq.RemoveTerm(Seq.IndexOfTerm(100));
        EXPECT_EQ(A->GetRefCount(), 0);
        EXPECT_EQ(Subscriptions(A), Base);
        EXPECT_FALSE(Seq.HasReferenceTo(A));

        // Setting the same resource again changes nothing.
        Seq.SetResValue(0, B);
        // B is now held by terms 0 and 200, yet it still has one subscription.
        EXPECT_EQ(B->GetRefCount(), 2);
        EXPECT_EQ(Subscriptions(B), Subscribed);
        Seq.SetResValue(200, nullptr);
        EXPECT_EQ(B->GetRefCount(), 1);
        EXPECT_EQ(Subscriptions(B), Subscribed);
    }
    // Destroying the sequence releases the rest.
    EXPECT_EQ(B->GetRefCount(), 0);
    EXPECT_EQ(Subscriptions(B), Base);
}

TEST_F(ResourceSeqTest, ADestroyedResourceLeavesEmptyTerms) {
    TGResourceSeq Seq("GfxURL");
    Seq.SetResValue(0, A);
    Seq.SetResValue(10, B);
    Seq.SetResValue(20, A);
    // The resource leaves the library before it is freed.
    Library.Extract(A);
    TGObject::Free(A);
    // Freeing A keeps its two terms but empties them; B's term is untouched.
    EXPECT_EQ(Seq.GetCount(), 3);
    EXPECT_EQ(Seq.GetResValue(0), nullptr);
    EXPECT_EQ(Seq.GetResValue(20), nullptr);
    EXPECT_EQ(Seq.GetResValue(10), B);
    Seq.SetResValue(0, B); // releasing the emptied term touches nothing that is gone
    Seq.Clear();
    EXPECT_EQ(B->GetRefCount(), 0);
}

TEST_F(ResourceSeqTest, DocumentsNameResourcesByURL) {
    TGXMLNode Node;
    // a.DOC and Pics/B.doc resolve regardless of case and slash direction. Missing.doc and the
    // empty value load as empty terms instead of failing.
    Node.LoadFromString("<GfxURL><Term T=\"0\" Value=\"a.DOC\"/><Term T=\"5\" Value=\"Pics/B.doc\"/>"
                        "<Term T=\"9\" Value=\"Missing.doc\"/><Term T=\"12\" Value=\"\"/></GfxURL>");
    TGResourceSeq Seq("GfxURL");
    Seq.LoadFromXML(&Library, Node);
    ASSERT_EQ(Seq.GetCount(), 4);
    EXPECT_EQ(Seq.GetResValue(0), A);
    EXPECT_EQ(Seq.GetResValue(5), B);
    EXPECT_EQ(Seq.GetResValue(9), nullptr);
    EXPECT_EQ(A->GetRefCount(), 1);

    TGPtr<TGXMLNode> Saved = Seq.SaveToXML();
    // Saving writes the resource's own URL, with a backslash, not the spelling that was read.
    EXPECT_EQ(Saved->GetChilds("Term").GetItem(1)->GetStrAttr("Value"), "Pics\\B.doc");
    TGResourceSeq FromXML("GfxURL");
    TGXMLNode Reloaded;
    Reloaded.LoadFromString(Saved->SaveToString());
    FromXML.LoadFromXML(&Library, Reloaded);

    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    Seq.SaveToBinary(Writer);
    Stream.Seek(0, soFromBeginning);
    TGReader Reader(Stream);
    TGResourceSeq FromBinary("GfxURL");
    FromBinary.LoadFromBinary(&Library, Reader);

    TGPtr<TGResourceSeq> Clone(static_cast<TGResourceSeq*>(Seq.Clone(nullptr)));
    for (const TGResourceSeq* Copy : {&FromXML, &FromBinary, Clone.get()}) {
        ASSERT_EQ(Copy->GetCount(), 4);
        EXPECT_EQ(Copy->GetResValue(0), A);
        // Time 7 falls between the terms at 5 and 9, so it reads B.
        EXPECT_EQ(Copy->GetResValue(7), B);
        EXPECT_EQ(Copy->GetResValue(12), nullptr);
    }
    // Seq and each of its three copies hold A in one term, which gives 4 references.
    EXPECT_EQ(A->GetRefCount(), 4);
    EXPECT_EQ(Clone->GetName(), "GfxURL");

    // Without a library names resolve to nothing.
    TGResourceSeq Unresolved("GfxURL");
    Unresolved.LoadFromXML(nullptr, Node);
    EXPECT_EQ(Unresolved.GetResValue(0), nullptr);
}

TEST_F(ResourceSeqTest, OnlyResourcesAreAccepted) {
    TGResourceSeq Seq("GfxURL");
    try {
        Seq.SetValue(3, "A.doc");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Invalid value \"A.doc\" at time 3 in sequence \"GfxURL\": not a resource");
    }
    // An empty variant is accepted and adds a term with no resource.
    Seq.SetValue(3, TGVariant());
    EXPECT_EQ(Seq.GetResValue(3), nullptr);
    EXPECT_EQ(Seq.GetCount(), 1);
}

} // namespace
