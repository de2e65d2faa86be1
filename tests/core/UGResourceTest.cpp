/*
 * Checks TGResourceLibrary and the resource registry, using TDoc documents read from in-memory
 * file systems. Lookups by URL ignore case and slash direction and return one shared object. A
 * missing file raises or answers nullptr, and an unknown extension raises. A document that fails
 * to load becomes a stub, logged once with its file and line. The fixture loads a common
 * depository whose files cover these cases. Later tests add a current depository that wins over
 * it, counted links between documents, attributes from Attributes.xml, renaming, and the
 * registry's mapping from extensions to file names.
 */
#include "MemoryFileSystem.h"
#include "ResourceTestSupport.h"
#include "UGResourceLibrary.h"
#include "UGStream.h"

#include <gtest/gtest.h>

namespace {

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        // TDoc is registered for .doc files, which live under the win folder, as the paths below
        // show.
        RegisterResource<TDoc>("win", {".doc"});
        Common = new TMemoryFileSystem();
        Common->Put("win\\Logos\\A.doc", "<Doc Title=\"common a\"/>");
        Common->Put("win\\Shared.doc", "<Doc Title=\"common shared\"/>");
        // Cut off inside an attribute, so parsing fails.
        Common->Put("win\\Broken.doc", "<Doc Title=");
        Common->Put("win\\Linking.doc",
                    "<Doc Title=\"l\" LinkURL=\"Logos\\a.doc\" OtherURL=\"logos/A.DOC\"/>");
        // A document that links to itself.
        Common->Put("win\\Self.doc", "<Doc Title=\"s\" LinkURL=\"Self.doc\"/>");
        Common->Put("win\\Attributed.doc", "<Doc Title=\"t\"/>");
        Common->Put(
            "Attributes.xml",
            "<Attributes><Resource URL=\"attributed.DOC\"><Doc Extra=\"1\"/></Resource></Attributes>");
        Library.Load(Common, rdtCommon);
    }
    void TearDown() override { UnregisterAllResources(); }

    TGResourceLibrary Library;
    TMemoryFileSystem* Common = nullptr;
};

TEST_F(ResourceTest, URLsAreSharedIgnoringCaseAndSlashes) {
    TGResource* First = Library.GetResource("Logos/A.doc");
    TGResource* Second = Library.GetResource("logos\\a.DOC");
    EXPECT_EQ(First, Second);
    EXPECT_EQ(static_cast<TDoc*>(First)->Title, "common a");
    // GetURL keeps the spelling of the stored file, not that of either lookup.
    EXPECT_EQ(First->GetURL(), "Logos\\A.doc");
    EXPECT_EQ(First->GetOwner(), &Library);
    // Only what was looked up is loaded: two lookups of one URL leave one resource.
    EXPECT_EQ(Library.GetCount(), 1);
}

TEST_F(ResourceTest, MissingFilesAndUnknownExtensions) {
    EXPECT_EQ(Library.IndexOf("Nowhere.doc"), -1);
    // A URL with an unregistered extension also answers -1.
    EXPECT_EQ(Library.IndexOf("Logos\\A.xyz"), -1);
    try {
        Library.GetResource("Nowhere.doc");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Resource \"Nowhere.doc\" not found");
    }
    // With false, a missing file answers nullptr instead of raising.
    EXPECT_EQ(Library.GetResourceEx("Nowhere.doc", false), nullptr);
    try {
        Library.CreateResource("Thing.xyz", true);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Cannot determine resource class by its URL");
    }
}

TEST_F(ResourceTest, ABrokenFileBecomesOneSharedStub) {
    std::vector<std::string> Log, Errors;
    // Both hooks let the test see the log line and the error callback. The old hook is restored
    // before any assertion, so a failing ASSERT cannot leave it installed.
    const TGODSHook Previous = SetODSHook([&](std::string_view Line) { Log.emplace_back(Line); });
    Library.SetErrorCallback([&](const std::string& URL, const std::string&) { Errors.push_back(URL); });
    TGResource* Stub = Library.GetResource("Broken.doc");
    // The second lookup, in a different case, must give the same stub without a second log line.
    TGResource* Again = Library.GetResource("broken.doc");
    SetODSHook(Previous);
    EXPECT_EQ(Stub, Again);
    EXPECT_STREQ(Stub->ClassName(), "TDoc");
    EXPECT_EQ(static_cast<TDoc*>(Stub)->Title, "");
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(
        Log[0].rfind("gloamwick: win\\Broken.doc:1: Creating stub for \"Broken.doc\" due to error \"", 0), 0u)
        << Log[0];
    EXPECT_EQ(Errors, (std::vector<std::string>{"Broken.doc"}));
}

// Every stub names the document's file, the line of the element read last (or of the parse
// error), and the engine's own stub message with the reason.
TEST_F(ResourceTest, StubsNameTheDocumentAndTheLine) {
    Common->Put("win\\Misspelt.doc", "<?xml version=\"1.0\"?>\n<!-- a window -->\n<Doc\n  Titel=\"typo\"/>");
    Common->Put("win\\LinksNowhere.doc", "<!-- x -->\r\n\r\n<Doc Title=\"a\" LinkURL=\"Nowhere.doc\"/>");
    Common->Put("win\\Unclosed.doc", "<Doc Title=\"a\">\n\n<Doc>\n</Doc>");
    Common->Put("win\\LinksBroken.doc", "<Doc Title=\"b\"\n LinkURL=\"Sub\\Misspelt.doc\"/>");
    Common->Put("win\\Sub\\Misspelt.doc", "\n<Doc/>");
    struct Case {
        const char* URL;
        const char* Expected;
    };
    const Case Cases[] = {
        {"Misspelt.doc", "gloamwick: win\\Misspelt.doc:3: Creating stub for \"Misspelt.doc\" due to error "
                         "\"Attribute \"Title\" not found\""},
        {"linksnowhere.doc",
         "gloamwick: win\\linksnowhere.doc:3: Creating stub for \"linksnowhere.doc\" due to "
         "error \"Resource \"Nowhere.doc\" not found\""},
        {"Unclosed.doc", "gloamwick: win\\Unclosed.doc:4: Creating stub for \"Unclosed.doc\" due to error "
                         "\"Unclosed.doc: "},
        // A broken document that another one links to is the broken one's fault; the linking
        // document loads with the stub.
        {"LinksBroken.doc",
         "gloamwick: win\\Sub\\Misspelt.doc:2: Creating stub for \"Sub\\Misspelt.doc\" due "
         "to error \"Attribute \"Title\" not found\""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.URL);
        std::vector<std::string> Lines;
        const TGDataErrorHook Previous =
            SetDataErrorHook([&](std::string_view Line) { Lines.emplace_back(Line); });
        // Each lookup must log exactly one line through the data-error hook. For LinksBroken.doc
        // that line is about the linked document.
        Library.GetResource(C.URL);
        SetDataErrorHook(Previous);
        ASSERT_EQ(Lines.size(), 1u);
        // Only the prefix is compared, because the Unclosed.doc message goes on with the parser's
        // own text.
        EXPECT_EQ(Lines[0].substr(0, std::string_view(C.Expected).size()), C.Expected) << Lines[0];
    }
    // The linking document itself loads and holds the stub.
    EXPECT_EQ(Library.Get<TDoc>("LinksBroken.doc")->Title, "b");
}

TEST_F(ResourceTest, TheCurrentDepositoryComesBeforeTheCommonOne) {
    auto* Current = new TMemoryFileSystem();
    Current->Put("win\\Shared.doc", "<Doc Title=\"localized\"/>");
    Library.Load(Current, rdtCurrent);
    // Shared.doc comes from the current depository. A.doc, present only in the common one, still
    // comes from there.
    EXPECT_EQ(Library.Get<TDoc>("Shared.doc")->Title, "localized");
    EXPECT_EQ(Library.Get<TDoc>("Logos\\A.doc")->Title, "common a");
}

TEST_F(ResourceTest, ReferencesAreCountedAndClearedWhenTheTargetGoes) {
    auto* Linking = Library.Get<TDoc>("Linking.doc");
    auto* Target = Library.Get<TDoc>("Logos\\A.doc");
    EXPECT_EQ(Linking->Link, Target);
    EXPECT_EQ(Linking->Other, Target);
    // Both fields point to one target, which counts a reference for each.
    EXPECT_EQ(Target->GetRefCount(), 2);
    EXPECT_TRUE(Linking->HasReferenceTo(Target));

    // Dropping one field keeps the other one's link to the target.
    Linking->SetResource(Linking->Link, static_cast<TDoc*>(nullptr));
    EXPECT_EQ(Target->GetRefCount(), 1);
    Library.Extract(Target);
    TGObject::Free(Target);
    // Freeing the target clears the field that still pointed to it, and the library no longer
    // lists the target.
    EXPECT_EQ(Linking->Other, nullptr);
    EXPECT_FALSE(Library.IsLoaded("Logos\\A.doc"));
}

TEST_F(ResourceTest, AResourceThatAsksForItselfBecomesAStub) {
    // The hook discards the stub's log line.
    const TGODSHook Previous = SetODSHook([](std::string_view) {});
    auto* Self = Library.Get<TDoc>("Self.doc");
    SetODSHook(Previous);
    EXPECT_EQ(Self->Title, "");
    // The self-linking document becomes a stub, with the default title and no link.
    EXPECT_EQ(Self->Link, nullptr);
}

TEST_F(ResourceTest, AttributesReachTheResource) {
    struct TAttributed : TDoc {
        using TDoc::TDoc;
        void ImportAttributes(const TGXMLNode& Attributes) override {
            Extra = Attributes.GetIntAttr("Extra");
        }
        int Extra = 0;
    };
    // After this only the TAttributed factory handles .doc, so every document loaded here is a
    // TAttributed.
    UnregisterAllResources();
    RegisterResource("TAttributed", "win", {".doc"},
                     [](TGObject* AOwner) -> TGResource* { return new TAttributed(AOwner); });
    // attributed.DOC in Attributes.xml matches Attributed.doc ignoring case. Shared.doc has no
    // entry there and keeps 0.
    EXPECT_EQ(static_cast<TAttributed*>(Library.GetResource("Attributed.doc"))->Extra, 1);
    EXPECT_EQ(static_cast<TAttributed*>(Library.GetResource("Shared.doc"))->Extra, 0);
}

TEST_F(ResourceTest, AddRenameAndDuplicates) {
    TGResource* Made = Library.CreateResource("New.doc", true);
    EXPECT_TRUE(Library.IsLoaded("new.doc"));
    // A second resource under the same URL in a different case is refused.
    EXPECT_THROW(Library.CreateResource("NEW.doc", true), Exception);
    // Renaming moves the resource to the new URL. The old URL is no longer loaded, and the new one
    // is found in any case and slash direction.
    Made->SetURL("Renamed/Made.doc");
    EXPECT_FALSE(Library.IsLoaded("New.doc"));
    EXPECT_EQ(Library.GetResource("renamed\\made.doc"), Made);
    TGResource* Other = Library.CreateResource("Other.doc", true);
    // Renaming onto a URL that is already in use raises.
    EXPECT_THROW(Other->SetURL("Renamed\\Made.doc"), Exception);
    TDoc Unnamed;
    // A resource with no URL cannot be added.
    EXPECT_THROW(Library.Add(&Unnamed), Exception);
}

TEST(ResourceRegistryTest, ExtensionsAndFileNames) {
    UnregisterAllResources();
    RegisterResource<TDoc>("win", {".doc", ".DOCX"});
    // Extensions match ignoring case, and only on the last path part, so a.doc\b is not valid.
    EXPECT_TRUE(ValidateURL("a\\b.Docx"));
    EXPECT_FALSE(ValidateURL("a\\b.txt"));
    EXPECT_FALSE(ValidateURL("a.doc\\b"));
    // The class's folder is put in front, and forward slashes become backslashes.
    EXPECT_EQ(URLToFileName("Logos/a.doc"), "win\\Logos\\a.doc");
    EXPECT_THROW(URLToFileName(""), Exception);
    EXPECT_THROW(URLToFileName("a.txt"), Exception);
    // The leading separator and the first folder are dropped. The extension is not checked, since
    // .png is not registered here.
    EXPECT_EQ(ResourceFileNameToURL("\\gfx\\Logos\\a.png"), "Logos\\a.png");
    try {
        // An extension already registered for TDoc cannot go to another class.
        RegisterResource("TOther", "cfg", {".doc"}, [](TGObject*) -> TGResource* { return nullptr; });
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Resource class TOther can not register extension .doc");
    }
    // Clears the registry again, because this test has no fixture to do it.
    UnregisterAllResources();
}

} // namespace
