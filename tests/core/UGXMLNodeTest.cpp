/*
 * Checks the XML node class end to end: how a string attribute reads as boolean, float, integer,
 * longword and vector, and how the typed setters write text that reads back the same. It also
 * covers the default-aware getters and setters, how children are grouped and laid out on saving,
 * escaping and character clean-up, parsing and its errors, source line numbers, deep copies,
 * moving nodes between trees, and files on disk. Most tests save with SaveToString and read the
 * text back through Parse, so a value has to survive both directions.
 */
#include "UGXMLNode.h"
#include "UGStream.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The header that SaveToString() without an indent argument puts first; SaveToString(0) leaves it
// out, as the layout tests show.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Returns the node behind a TGPtr so a test can keep the parsed tree; malformed text makes
// LoadFromString throw EXMLError.
TGPtr<TGXMLNode> Parse(std::string_view Text) {
    TGPtr<TGXMLNode> Node(new TGXMLNode());
    Node->LoadFromString(Text);
    return Node;
}

TEST(TGXMLNodeTest, StringAttributesGetEveryTypedForm) {
    struct Case {
        const char* Value;
        bool AsBoolean;
        float AsFloat;
        std::int32_t AsInteger;
        std::uint32_t AsLongword;
    };
    // "12,5" reads as 12.5 with a comma separator but is no integer. "-7" gives 7 as a longword.
    // "$FF" reads as hex 255. "4294967295" fits no int32, so its integer is 0 and its boolean
    // false. "99999999999" saturates the longword at 0xFFFFFFFF. "yes" and "" are false.
    const Case Cases[] = {
        {"TRUE", true, 0, 0, 0},
        {"true", true, 0, 0, 0},
        {"False", false, 0, 0, 0},
        {"1", true, 1, 1, 1},
        {"yes", false, 0, 0, 0},
        {"12,5", false, 12.5f, 0, 0},
        {"-7", true, -7, -7, 7},
        {"4294967295", false, 4294967295.0f, 0, 0xFFFFFFFFu}, // no 32-bit integer: not a boolean
        {"99999999999", false, 99999999999.0f, 0, 0xFFFFFFFFu},
        {"0.1", false, 0.1f, 0, 0},
        {"$FF", true, 0, 255, 255},
        {"", false, 0, 0, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        TGXMLNode Node("N");
        Node.SetStrAttr("A", C.Value);
        const TGXMLAttribute& A = Node.GetAttribute(0);
        EXPECT_EQ(A.AsString, C.Value);
        EXPECT_EQ(A.AsBoolean, C.AsBoolean);
        EXPECT_FLOAT_EQ(A.AsFloat, C.AsFloat);
        EXPECT_EQ(A.AsInteger, C.AsInteger);
        EXPECT_EQ(A.AsLongword, C.AsLongword);
        // Whichever typed forms the text parses to, the attribute stays a string attribute.
        EXPECT_EQ(A.NativeType, atString);
    }
    TGXMLNode Node("N");
    Node.SetStrAttr("V", "1 -2.5 3e2");
    // Vector text is space-separated floats in any float notation, so "3e2" gives 300.
    EXPECT_EQ(Node.GetVecAttr("V"), (TGVector{1, -2.5f, 300}));
}

TEST(TGXMLNodeTest, TypedSettersWriteTheDocumentForms) {
    TGXMLNode Node("N");
    Node.SetFloatAttr("F1", 0.1f);
    Node.SetFloatAttr("F2", 3.14159265f);
    Node.SetFloatAttr("F3", 2.5f);
    Node.SetFloatAttr("F4", -3e10f);
    Node.SetIntAttr("I", -42);
    Node.SetBoolAttr("B", true);
    Node.SetLongwordAttr("L", 0xFF336699u);
    Node.SetVecAttr("V", {0.1f, -2, 1e-5f});
    EXPECT_EQ(Node.GetStrAttr("F1"), "0.1");
    EXPECT_EQ(Node.GetStrAttr("F2"), "3.14159");
    EXPECT_EQ(Node.GetIntAttr("F3"), 2); // rounded half to even
    EXPECT_EQ(Node.GetIntAttr("F4"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Node.GetStrAttr("I"), "-42");
    EXPECT_EQ(Node.GetLongwordAttr("I"), 42u);
    EXPECT_EQ(Node.GetStrAttr("B"), "True");
    EXPECT_EQ(Node.GetFloatAttr("B"), 1.0f);
    EXPECT_EQ(Node.GetStrAttr("L"), "4281558681");
    EXPECT_EQ(Node.GetIntAttr("L"), 0);
    EXPECT_EQ(Node.GetStrAttr("V"), "0.1 -2 1e-05");
    EXPECT_EQ(Node.GetAttribute(Node.FindAttr("V")).NativeType, atVector);

    // Every form reads back from a document the same way.
    const auto Reloaded = Parse(Node.SaveToString());
    for (int I = 0; I < Node.GetAttributeCount(); ++I) {
        const auto& Written = Node.GetAttribute(I);
        SCOPED_TRACE(Written.Name);
        EXPECT_EQ(Reloaded->GetStrAttr(Written.Name), Written.AsString);
        EXPECT_EQ(Reloaded->GetVecAttr(Written.Name), Written.AsVector);
    }
    EXPECT_FLOAT_EQ(Reloaded->GetFloatAttr("F1"), 0.1f);
    EXPECT_EQ(Reloaded->GetLongwordAttr("L"), 0xFF336699u);
}

// The plain getters throw Exception with the attribute name in quotes; the Def getters return the
// given default instead.
TEST(TGXMLNodeTest, MissingAttributesRaiseOrGiveTheDefault) {
    TGXMLNode Node("N");
    try {
        Node.GetIntAttr("Width");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Attribute \"Width\" not found");
    }
    EXPECT_EQ(Node.GetIntAttrDef("Width", 7), 7);
    EXPECT_EQ(Node.GetStrAttrDef("Name", "x"), "x");
    EXPECT_TRUE(Node.GetBoolAttrDef("Visible", true));
    // Names compare case-sensitively.
    Node.SetIntAttr("width", 3);
    EXPECT_FALSE(Node.HasAttr("Width"));
}

// A Def setter writes nothing when the value equals the default and the attribute is absent. When
// the attribute already exists, it is overwritten even with the default, so Count goes from 5 back
// to 0.
TEST(TGXMLNodeTest, DefaultAwareSettersOmitDefaultsButOverwriteExistingValues) {
    TGXMLNode Node("N");
    Node.SetIntAttrDef("Count", 0, 0);
    Node.SetBoolAttrDef("Visible", true, true);
    Node.SetStrAttrDef("Caption", "", "");
    EXPECT_EQ(Node.GetAttributeCount(), 0);
    Node.SetIntAttr("Count", 5);
    Node.SetIntAttrDef("Count", 0, 0);
    EXPECT_EQ(Node.GetIntAttr("Count"), 0);
}

// GetChildsCount counts name groups, here A and B, not elements, and saving writes each group
// together. An unknown name returns the one shared EmptyCollection.
TEST(TGXMLNodeTest, ChildrenAreGroupedByNameInOrderOfFirstAppearance) {
    const auto Node = Parse("<R><A i=\"1\"/><B/><A i=\"2\"/></R>");
    EXPECT_EQ(Node->GetChildsCount(), 2);
    EXPECT_EQ(Node->GetChilds("A").GetCount(), 2);
    EXPECT_EQ(Node->GetChilds("Missing").GetCount(), 0);
    EXPECT_EQ(&Node->GetChilds("Missing"), &EmptyCollection());
    EXPECT_EQ(Node->SaveToString(), Declaration + "<R>\r\n"
                                                  "  <A i=\"1\"/>\r\n"
                                                  "  <A i=\"2\"/>\r\n"
                                                  "  <B/>\r\n"
                                                  "</R>\r\n");
    std::vector<int> Order;
    for (const TGXMLNode* Child : Node->GetChilds("A"))
        Order.push_back(Child->GetIntAttr("i"));
    EXPECT_EQ(Order, (std::vector<int>{1, 2}));
}

// An element whose estimated line exceeds 120 characters puts each attribute on its own line,
// indented two more than the tag, and closes with "/>" on a line of its own.
TEST(TGXMLNodeTest, LongElementsPutOneAttributePerLine) {
    TGXMLNode Root("Root");
    TGXMLNode* Child = Root.AddChild("Widget");
    Child->SetStrAttr("Name", std::string(50, 'n'));
    Child->SetStrAttr("Caption", std::string(50, 'c'));
    TGXMLNode* Short = Root.AddChild("Short");
    Short->SetIntAttr("X", 1);
    EXPECT_EQ(Root.SaveToString(0), "<Root>\r\n"
                                    "  <Widget\r\n"
                                    "    Name=\"" +
                                        std::string(50, 'n') +
                                        "\"\r\n"
                                        "    Caption=\"" +
                                        std::string(50, 'c') +
                                        "\"\r\n"
                                        "  />\r\n"
                                        "  <Short X=\"1\"/>\r\n"
                                        "</Root>\r\n");
    // The estimate is Indent + name + 3 + sum(name + value as written + 4): exactly 120 stays on
    // one line.
    TGXMLNode Edge("E");
    // For E at indent 0 with a 111-character value, 0 + 1 + 3 + (1 + 111 + 4) = 120, which still
    // fits. The only CR LF is then the final one.
    Edge.SetStrAttr("A", std::string(120 - 4 - 5, 'x'));
    EXPECT_EQ(Edge.SaveToString(0).find("\r\n"), Edge.SaveToString(0).size() - 2);
    // One more character makes the estimate 121, so the tag breaks after "<E".
    Edge.SetStrAttr("A", std::string(120 - 4 - 5 + 1, 'x'));
    EXPECT_NE(Edge.SaveToString(0).find("<E\r\n"), std::string::npos);
}

// In both attributes and text, &, < and > and double quotes are escaped and apostrophes are not.
// With SetQuoteText(false) the text is written raw, so markup inside it stays markup.
TEST(TGXMLNodeTest, EscapingAndTextLayout) {
    TGXMLNode Node("Caption");
    Node.SetText("a < b & \"c\" 'd'");
    Node.SetStrAttr("Title", "x>y");
    EXPECT_EQ(Node.SaveToString(2),
              "  <Caption Title=\"x&gt;y\">a &lt; b &amp; &quot;c&quot; 'd'</Caption>\r\n");
    Node.SetQuoteText(false);
    Node.SetText("<b>bold</b>");
    EXPECT_EQ(Node.SaveToString(0), "<Caption Title=\"x&gt;y\"><b>bold</b></Caption>\r\n");
}

// Line breaks and tabs inside attributes come back exactly. Control characters such as 0x01 and
// 0x1F are dropped, and the malformed sequence "\xC3(" gives U+FFFD followed by "(".
TEST(TGXMLNodeTest, LineBreaksTabsAndForbiddenCharactersSurviveSaving) {
    TGXMLNode Node("N");
    Node.SetStrAttr("Multi", "one\r\ntwo\tthree\nfour");
    Node.SetStrAttr("Control", std::string("a\x01"
                                           "b\x1F"
                                           "c"));
    Node.SetStrAttr("Broken", std::string("x\xC3(y"));
    const std::string Saved = Node.SaveToString();
    const auto Reloaded = Parse(Saved);
    EXPECT_EQ(Reloaded->GetStrAttr("Multi"), "one\r\ntwo\tthree\nfour");
    EXPECT_EQ(Reloaded->GetStrAttr("Control"), "abc");
    EXPECT_EQ(Reloaded->GetStrAttr("Broken"), "x\xEF\xBF\xBD(y");
    // Malformed bytes are written as U+FFFD, one character each: the layout counts what is
    // written, so that the document read back saves to the same text.
    TGXMLNode Wide("W");
    // The 20 lone 0x80 bytes count as 20 written U+FFFD characters. The estimate is 0 + 1 + 3 + (1
    // + 120 + 4) = 129, so the tag breaks, and the reparsed text, now holding real U+FFFD, breaks
    // the same way.
    Wide.SetStrAttr("A", std::string(100, 'a') + std::string(20, '\x80'));
    const std::string First = Wide.SaveToString(0);
    EXPECT_NE(First.find("<W\r\n"), std::string::npos);
    EXPECT_EQ(Parse(First)->SaveToString(0), First);
}

// Bare LF becomes CR LF on reading, and CDATA content is taken literally. A lone CR written by the
// node reads back unchanged.
TEST(TGXMLNodeTest, TextIsReadWithCRLFLineEnds) {
    EXPECT_EQ(Parse("<T>one\ntwo\r\nthree</T>")->GetText(), "one\r\ntwo\r\nthree");
    EXPECT_EQ(Parse("<T><![CDATA[<raw> & text]]></T>")->GetText(), "<raw> & text");
    TGXMLNode Node("T");
    Node.SetText("lone\rcarriage");
    EXPECT_EQ(Parse(Node.SaveToString())->GetText(), "lone\rcarriage");
}

// Namespace prefixes are stripped from element and attribute names, and comments and processing
// instructions leave no trace in the tree.
TEST(TGXMLNodeTest, ParsingDropsNamespacePrefixesCommentsAndInstructions) {
    const auto Node = Parse("<?xml version=\"1.0\"?><!-- c --><x:Root x:A=\"1\" xmlns:x=\"u\">"
                            "<?pi data?><!-- c --><x:Child/></x:Root>");
    EXPECT_EQ(Node->GetName(), "Root");
    EXPECT_EQ(Node->GetIntAttr("A"), 1);
    EXPECT_EQ(Node->GetChilds("Child").GetCount(), 1);
}

// Each input throws EXMLError whose message starts with the document name and ": ". Text mixed
// with child elements counts as broken.
TEST(TGXMLNodeTest, BrokenDocumentsRaiseNamingTheDocument) {
    const char* Broken[] = {"", "<a>", "<a></b>", "<a x=1/>", "text", "<a>text<b/></a>", "<a><b/>text</a>"};
    for (const char* Text : Broken) {
        SCOPED_TRACE(Text);
        TGXMLNode Node;
        try {
            Node.LoadFromString(Text, "cfg\\Broken.cfg");
            FAIL() << "no exception";
        } catch (const EXMLError& E) {
            EXPECT_EQ(std::string(E.what()).rfind("cfg\\Broken.cfg: ", 0), 0u) << E.what();
        }
    }
    // XMLMaxDepth + 2 nested elements go past the depth limit.
    std::string Deep;
    for (int I = 0; I <= XMLMaxDepth + 1; ++I)
        Deep += "<a>";
    for (int I = 0; I <= XMLMaxDepth + 1; ++I)
        Deep += "</a>";
    EXPECT_THROW(Parse(Deep), EXMLError);
}

TEST(TGXMLNodeTest, ElementsKnowTheLineOfTheirStartTag) {
    // LF and CR LF line ends, a declaration, a comment, an attribute on a later line, a CDATA
    // section with line breaks, and non-ASCII text before an element.
    auto Root = Parse("<?xml version=\"1.0\"?>\n<!-- one\ntwo -->\r\n<R\n  a=\"1\">\n"
                      "  <C><![CDATA[x\ny\nz]]></C>\n  <T>\xC3\xA9\xC3\xA9</T><D\n/>\n</R>");
    EXPECT_EQ(Root->GetLine(), 4);
    EXPECT_EQ(Root->FindChild("C")->GetLine(), 6);
    EXPECT_EQ(Root->FindChild("T")->GetLine(), 9);
    EXPECT_EQ(Root->FindChild("D")->GetLine(), 9);
    // Copies keep the lines; elements made in code have none.
    TGPtr<TGXMLNode> Copy(static_cast<TGXMLNode*>(Root->Clone(nullptr)));
    EXPECT_EQ(Copy->FindChild("D")->GetLine(), 9);
    EXPECT_EQ(Root->AddChild("New")->GetLine(), 0);

    // A document that does not parse leaves the line of the fault as the place of the error.
    TGDataDocumentScope Document("cfg\\Broken.cfg");
    TGXMLNode Broken;
    EXPECT_THROW(Broken.LoadFromString("<a>\n<b>\n</a>", "cfg\\Broken.cfg"), EXMLError);
    EXPECT_EQ(Document.GetLine(), 3);
}

// Clone copies the whole tree, so changing the source afterwards leaves the copy unchanged.
TEST(TGXMLNodeTest, AssignCopiesTheWholeTree) {
    auto Source = Parse("<R a=\"1\"><C b=\"2\"><D>text</D></C><E/></R>");
    TGPtr<TGXMLNode> Copy(static_cast<TGXMLNode*>(Source->Clone(nullptr)));
    EXPECT_EQ(Copy->SaveToString(), Source->SaveToString());
    Source->FindChild("C")->SetIntAttr("b", 3);
    EXPECT_EQ(Copy->FindChild("C")->GetIntAttr("b"), 2);
}

// AddNode takes the node out of its old parent, and freeing a child removes it from the collection
// that holds it. Adding to the shared empty collection throws.
TEST(TGXMLNodeTest, NodesMayMoveBetweenTreesAndBeFreedInPlace) {
    TGXMLNode First("First"), Second("Second");
    TGXMLNode* Child = First.AddChild("Item");
    Second.AddNode(Child);
    EXPECT_EQ(First.GetChilds("Item").GetCount(), 0);
    EXPECT_EQ(Second.GetChilds("Item").GetCount(), 1);
    TGObject::Free(Child);
    EXPECT_EQ(Second.GetChilds("Item").GetCount(), 0);
    TGXMLNode Stray("x");
    EXPECT_THROW(const_cast<TGXMLCollection&>(EmptyCollection()).Add(&Stray), Exception);
}

TEST(TGXMLNodeTest, FilesRoundTrip) {
    // The process id in the folder name keeps parallel test processes out of each other's files.
    const auto Folder = std::filesystem::temp_directory_path() / ("gw-xml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const std::string File = (Folder / "Doc.xml").string();
    TGXMLNode Node("Doc");
    Node.SetStrAttr("Name", "Ünïcödé ✓");
    Node.SaveToFile(File);
    TGXMLNode Loaded;
    Loaded.LoadFromFile(File);
    EXPECT_EQ(Loaded.GetStrAttr("Name"), "Ünïcödé ✓");
    // Loading a file that does not exist throws EFOpenError rather than an XML error.
    EXPECT_THROW(Loaded.LoadFromFile((Folder / "Missing.xml").string()), EFOpenError);
    std::filesystem::remove_all(Folder);
}

// "true" and "false" are matched case-insensitively and any nonzero integer is true, so "-3" is
// true. Text that is neither gives back the default, as with "yes".
TEST(StrToBoolDefTest, Forms) {
    EXPECT_TRUE(StrToBoolDef("tRuE", false));
    EXPECT_FALSE(StrToBoolDef("FALSE", true));
    EXPECT_TRUE(StrToBoolDef("-3", false));
    EXPECT_FALSE(StrToBoolDef("0", true));
    EXPECT_TRUE(StrToBoolDef("yes", true));
    EXPECT_FALSE(StrToBoolDef("yes", false));
}

} // namespace
