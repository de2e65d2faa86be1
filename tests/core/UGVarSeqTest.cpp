/*
 * Tests the timed value sequences, which keep their terms sorted by time with at most one term per
 * time. A lookup returns the value of the latest term at or before the asked time, or the
 * sequence's default before the first term. Small helpers wrap the XML and binary save and load
 * paths, so each test can round-trip a sequence through text or bytes and then compare the times
 * and values. Other tests pin down how text becomes a value, the exact error messages for bad
 * input, the range checks of the ordinal subclasses, one Optimize pass, and copying with Assign
 * and Clone.
 */
#include "UGVarSeq.h"
#include "UGStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// The message of the exception Action raises; empty (and a failure) when it raises none.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    // Reached only when Action returned normally. The failure is recorded but the test keeps
    // running, and the empty result then fails to match any expected message.
    ADD_FAILURE() << "no exception";
    return {};
}

// Collects the term times in stored order, so one comparison checks both the sort order and that
// duplicate times were merged.
std::vector<std::int32_t> TimesOf(const TGVarSeq& Seq) {
    std::vector<std::int32_t> Times;
    for (const TGVarTerm& Term : Seq.GetTerms())
        Times.push_back(Term.Time);
    return Times;
}

// Saves Seq as a document and loads that document into Into.
std::string XMLRoundTrip(const TGVarSeq& Seq, TGVarSeq& Into) {
    // An empty sequence saves no node (see AnEmptySequenceWritesNoElement), so a null result is
    // flagged and the round trip stops before it is dereferenced.
    TGPtr<TGXMLNode> Node = Seq.SaveToXML();
    EXPECT_TRUE(Node);
    if (!Node) return {};
    // Going through the string form rather than handing over the node makes the round trip cover
    // the writer's escaping and the parser's unescaping too.
    const std::string Text = Node->SaveToString();
    TGXMLNode Loaded;
    Loaded.LoadFromString(Text);
    Into.LoadFromXML(nullptr, Loaded);
    return Text;
}

void LoadXML(TGVarSeq& Seq, std::string_view Document) {
    TGXMLNode Node;
    Node.LoadFromString(Document);
    Seq.LoadFromXML(nullptr, Node);
}

// Writes through a writer into an in-memory stream and returns the raw bytes, so tests can compare
// exact encodings.
std::string BinaryOf(const TGVarSeq& Seq) {
    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    Seq.SaveToBinary(Writer);
    return Stream.Data();
}

// Bytes is taken by value so it can be moved into the stream that the reader consumes.
void LoadBinary(TGVarSeq& Seq, std::string Bytes) {
    TGMemoryStream Stream(std::move(Bytes));
    TGReader Reader(Stream);
    Seq.LoadFromBinary(nullptr, Reader);
}

TEST(VarSeqTest, StepsHoldUntilTheNextTermAndTheLastTermForever) {
    TGIntegerSeq Seq("Frame", -1);
    Seq.SetValue(100, 10);
    Seq.SetValue(200, 20);
    // Each case gives the expected value and the index of the active term, where -1 means the time
    // lies before the first term and the default of -1 applies.
    const struct {
        std::int32_t Time;
        std::int32_t Expected;
        int Active;
    } Cases[] = {
        {INT_MIN, -1, -1},
        {99, -1, -1},
        {100, 10, 0},
        {199, 10, 0},
        {200, 20, 1},
        {1000000, 20, 1},
        // Far beyond the last term: still the last value, not the default.
        {0x3FFFFFFF, 20, 1},
        {0x40000000, 20, 1},
        {INT_MAX, 20, 1},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(Seq.GetIntegerValue(Case.Time), Case.Expected) << "at " << Case.Time;
        EXPECT_EQ(Seq.FindActiveTerm(Case.Time), Case.Active) << "at " << Case.Time;
    }

    // Terms at the far end of the clock are found as well.
    Seq.SetValue(INT_MAX, 30);
    // With a term at INT_MAX, the term at 200 still governs INT_MAX - 1, and TotalTime reports the
    // time of the last term.
    EXPECT_EQ(Seq.GetIntegerValue(INT_MAX), 30);
    EXPECT_EQ(Seq.GetIntegerValue(INT_MAX - 1), 20);
    EXPECT_EQ(Seq.TotalTime(), INT_MAX);
}

TEST(VarSeqTest, TermsStaySortedWithOnePerTime) {
    TGVarSeq Seq("S", TGVariant());
    EXPECT_EQ(Seq.TotalTime(), 0);
    // The times arrive out of order and 100 comes twice; the second write at 100 replaces the
    // first instead of adding a term.
    for (std::int32_t Time : {300, 100, 200, -50, 100})
        Seq.SetValue(Time, Time);
    // A write at an existing time replaces the value in place, even when the new value is of
    // another type.
    Seq.SetValue(200, "replaced");
    EXPECT_EQ(TimesOf(Seq), (std::vector<std::int32_t>{-50, 100, 200, 300}));
    EXPECT_EQ(Seq.GetTerm(2).Value, TGVariant("replaced"));
    EXPECT_EQ(Seq.TotalTime(), 300);

    // The ranges read as half-open, From included and To excluded: -50..-49 finds the term at -50,
    // -49..100 misses the term at 100, and 100..100 is empty. With several terms inside, as in
    // 150..1000, the index of the first one is returned.
    const struct {
        std::int32_t From, To;
        int Between;
    } Ranges[] = {{-50, -49, 0},  {-49, 100, -1}, {-49, 101, 1},
                  {150, 1000, 2}, {301, 400, -1}, {100, 100, -1}};
    for (const auto& Range : Ranges)
        EXPECT_EQ(Seq.FindTermBetween(Range.From, Range.To), Range.Between) << Range.From << ".." << Range.To;
    // IndexOfTerm matches only an exact time; 299 falls inside the span governed by 200 yet yields
    // -1.
    EXPECT_EQ(Seq.IndexOfTerm(300), 3);
    EXPECT_EQ(Seq.IndexOfTerm(299), -1);

    // Removing index 0 shifts the rest down, so index 3 no longer exists and is rejected with the
    // index in the message.
    Seq.RemoveTerm(0);
    EXPECT_EQ(TimesOf(Seq), (std::vector<std::int32_t>{100, 200, 300}));
    EXPECT_EQ(ErrorOf([&] { Seq.RemoveTerm(3); }), "List index out of bounds (3)");
    EXPECT_EQ(ErrorOf([&] { Seq.GetTerm(-1); }), "List index out of bounds (-1)");
    // After Clear a lookup falls back to the default, which here is the empty variant.
    Seq.Clear();
    EXPECT_EQ(Seq.GetCount(), 0);
    EXPECT_TRUE(Seq.GetValue(100).IsEmpty());
}

TEST(VarSeqTest, TextsBecomeTheValuesTheyStandFor) {
    TGVarSeq Seq;
    // Leading zeros still read as an integer, a $ prefix reads as hexadecimal ($FF is 255), either
    // . or , marks the decimal point, and a number too large for 32 bits becomes a real. Texts
    // that fit no other kind, including the empty text and nan, stay strings.
    const struct {
        const char* Text;
        TGVarType Type;
        TGVariant Expected;
    } Cases[] = {
        {"7", vtInteger, 7},
        {"007", vtInteger, 7},
        {"-12", vtInteger, -12},
        {"$FF", vtInteger, 255},
        {"1.5", vtSingle, 1.5f},
        {"1,5", vtSingle, 1.5f},
        {"1e3", vtSingle, 1000.0f},
        {"True", vtBoolean, true},
        {"false", vtBoolean, false},
        {"abc", vtString, "abc"},
        {"", vtString, ""},
        {"nan", vtString, "nan"},
        {"99999999999", vtSingle, 99999999999.0},
    };
    for (const auto& Case : Cases) {
        const TGVariant V = Seq.StrToVar(nullptr, Case.Text);
        EXPECT_EQ(V.GetType(), Case.Type) << Case.Text;
        EXPECT_EQ(V, Case.Expected) << Case.Text;
    }

    // VarToStr writes reals with three decimals (-2/3 becomes -0.667), booleans capitalised, and
    // the empty variant as an empty text.
    const struct {
        TGVariant Value;
        const char* Text;
    } Back[] = {{0.5f, "0.500"}, {-2.0f / 3, "-0.667"}, {7, "7"},
                {true, "True"},  {"x y", "x y"},        {TGVariant(), ""}};
    for (const auto& Case : Back)
        EXPECT_EQ(Seq.VarToStr(Case.Value), Case.Text);
}

TEST(VarSeqTest, VariantConversions) {
    EXPECT_EQ(TGVariant(2.5f).AsInteger(), 2); // half to even
    EXPECT_EQ(TGVariant(3.5f).AsInteger(), 4);
    EXPECT_EQ(TGVariant("12").AsInteger(), 12);
    EXPECT_EQ(TGVariant("1,25").AsSingle(), 1.25f);
    EXPECT_TRUE(TGVariant("TRUE").AsBoolean());
    EXPECT_FALSE(TGVariant("0").AsBoolean());
    EXPECT_EQ(TGVariant(true).AsInteger(), 1);
    // A float too large for an integer prints in exponent form, and that same text appears in the
    // AsInteger error below.
    EXPECT_EQ(TGVariant(3e9f).AsString(), "3e+09");
    EXPECT_EQ(TGVariant(), TGVariant());
    // Numbers compare by value across integer and real kinds, yet 16777217 and 16777216 differ, so
    // the comparison does not round both through single precision. A text never equals a number,
    // while narrow and wide strings compare by content.
    EXPECT_EQ(TGVariant(1), TGVariant(1.0f));
    EXPECT_FALSE(TGVariant(16777217) == TGVariant(16777216));
    EXPECT_FALSE(TGVariant("1") == TGVariant(1));
    EXPECT_EQ(TGVariant("a"), TGVariant::WideString("a"));

    // Each failed conversion names the offending text and the target kind; for a resource the
    // message says "a resource" in place of a text.
    EXPECT_EQ(ErrorOf([] { TGVariant("abc").AsInteger(); }), "Could not convert \"abc\" into an integer");
    EXPECT_EQ(ErrorOf([] { TGVariant(3e9f).AsInteger(); }), "Could not convert \"3e+09\" into an integer");
    EXPECT_EQ(ErrorOf([] { TGVariant("x").AsSingle(); }), "Could not convert \"x\" into a real number");
    EXPECT_EQ(ErrorOf([] { TGVariant("maybe").AsBoolean(); }), "Could not convert \"maybe\" into a boolean");
    EXPECT_EQ(ErrorOf([] { TGVariant::Resource(nullptr).AsSingle(); }),
              "Could not convert a resource into a real number");
}

TEST(VarSeqTest, StringSequencesKeepTheirTexts) {
    // The same document goes into three kinds of sequence: the plain one parses 007 into the
    // integer 7, while the string and wide-string ones keep each text as written.
    const char* Document = "<Data><Term T=\"0\" Value=\"007\"/><Term T=\"10\" Value=\"12\"/></Data>";
    TGVarSeq Plain("Data", TGVariant());
    TGStringSeq Strings("Data", "");
    TGWideStringSeq Wide("Data", "");
    LoadXML(Plain, Document);
    LoadXML(Strings, Document);
    LoadXML(Wide, Document);

    EXPECT_EQ(Plain.GetValue(0).GetType(), vtInteger);
    EXPECT_EQ(Plain.GetValue(0).AsInteger(), 7);
    EXPECT_EQ(Strings.GetValue(0).GetType(), vtString);
    EXPECT_EQ(Strings.GetStringValue(0), "007");
    EXPECT_EQ(Strings.GetStringValue(10), "12");
    EXPECT_EQ(Wide.GetValue(0).GetType(), vtWideString);
    EXPECT_EQ(Wide.GetWideStringValue(10), "12");

    // The binary form keeps them too.
    TGStringSeq Again("Data", "");
    LoadBinary(Again, BinaryOf(Strings));
    EXPECT_EQ(Again.GetStringValue(0), "007");
}

TEST(VarSeqTest, AnEmptySequenceWritesNoElement) {
    TGRealSeq Seq("Width", 100);
    // With no terms SaveToXML returns a null pointer, which is why XMLRoundTrip checks for it.
    EXPECT_FALSE(Seq.SaveToXML());
    // Its binary form is only the count.
    EXPECT_EQ(BinaryOf(Seq), std::string("\x02\x00", 2));
}

TEST(VarSeqTest, XMLRoundTrips) {
    TGStringSeq Strings("Caption", "");
    // A text with line breaks, an ampersand, quotes and angle brackets tests escaping on both the
    // save side and the load side.
    Strings.SetStringValue(500, "two\r\nlines & \"quotes\" <b>");
    // The term at 0 is added after the one at 500 yet sorts first, and it holds the empty string.
    Strings.SetStringValue(0, "");
    TGStringSeq StringsBack("Caption", "");

    TGVarSeq Mixed("Mixed", TGVariant());
    Mixed.SetValue(-5, 1.25f);
    Mixed.SetValue(0, 3);
    Mixed.SetValue(7, true);
    Mixed.SetValue(9, "word");
    TGVarSeq MixedBack("Mixed", TGVariant());

    TGBlendingSeq Blending("Blending", bDefault);
    Blending.SetValue(100, std::int32_t(bAdd));
    TGBlendingSeq BlendingBack("Blending", bDefault);

    const struct {
        TGVarSeq* Seq;
        TGVarSeq* Back;
    } Cases[] = {{&Strings, &StringsBack}, {&Mixed, &MixedBack}, {&Blending, &BlendingBack}};
    for (const auto& Case : Cases) {
        // Loading must discard what the target already held, so the stray term at 12345 would show
        // up in the time comparison below if it survived.
        Case.Back->SetValue(12345, 0); // replaced by the document
        XMLRoundTrip(*Case.Seq, *Case.Back);
        // ASSERT ends the test on a mismatch, so GetTerm below never reads past the end of the
        // shorter sequence.
        ASSERT_EQ(TimesOf(*Case.Back), TimesOf(*Case.Seq)) << Case.Seq->GetName();
        for (int I = 0; I < Case.Seq->GetCount(); ++I)
            EXPECT_EQ(Case.Back->GetTerm(I).Value, Case.Seq->GetTerm(I).Value)
                << Case.Seq->GetName() << " " << I;
    }
    // 150 lies after the only term at 100, so the loaded value holds there.
    EXPECT_EQ(BlendingBack.GetBlendingValue(150), bAdd);

    // The element is named after the sequence, one "Term" per term with "T" and "Value".
    TGPtr<TGXMLNode> Node = Mixed.SaveToXML();
    EXPECT_EQ(Node->GetName(), "Mixed");
    const TGXMLCollection& Terms = Node->GetChilds("Term");
    ASSERT_EQ(Terms.GetCount(), 4);
    EXPECT_EQ(Terms.GetItem(0)->GetStrAttr("T"), "-5");
    EXPECT_EQ(Terms.GetItem(0)->GetStrAttr("Value"), "1.250");
    EXPECT_EQ(Terms.GetItem(2)->GetStrAttr("Value"), "True");
    // The sequence escapes the text in its own way before it becomes an attribute: CR and LF
    // become &cr; and &lf; and & becomes &amp;, while quotes and angle brackets stay as they are.
    EXPECT_EQ(Strings.SaveToXML()->GetChilds("Term").GetItem(1)->GetStrAttr("Value"),
              "two&cr;&lf;lines &amp; \"quotes\" <b>");
}

TEST(VarSeqTest, TermsMayComeInAnyOrder) {
    TGIntegerSeq Seq("N", 0);
    // Terms out of time order are sorted on load, and a repeated time keeps the later term's
    // value, so time 25 reads 3 rather than 2.
    LoadXML(Seq,
            "<N><Term T=\"20\" Value=\"2\"/><Term T=\"10\" Value=\"1\"/><Term T=\"20\" Value=\"3\"/></N>");
    EXPECT_EQ(TimesOf(Seq), (std::vector<std::int32_t>{10, 20}));
    EXPECT_EQ(Seq.GetIntegerValue(25), 3);
}

TEST(VarSeqTest, BinaryForm) {
    TGIntegerSeq Seq("N", 0);
    Seq.SetValue(1000, 7);
    // Count 1, time 1000 (16-bit), value "7" as a binary string.
    const std::string Expected("\x02\x01"
                               "\x03\xE8\x03"
                               "\x0A\x02\x01"
                               "7",
                               9);
    EXPECT_EQ(BinaryOf(Seq), Expected);

    TGIntegerSeq Back("N", 0);
    // The term at 5 must be gone after loading, as on the XML path.
    Back.SetValue(5, 5);
    LoadBinary(Back, Expected);
    EXPECT_EQ(TimesOf(Back), (std::vector<std::int32_t>{1000}));
    EXPECT_EQ(Back.GetIntegerValue(1000), 7);
}

TEST(VarSeqTest, BadDocumentsRaiseClearErrors) {
    const struct {
        const char* Document;
        const char* Message;
    } Cases[] = {
        {"<N><Term Value=\"1\"/></N>", "Attribute \"T\" not found in sequence \"N\""},
        {"<N><Term T=\"1\"/></N>", "Attribute \"Value\" not found in sequence \"N\""},
        {"<N><Term T=\"1.5\" Value=\"1\"/></N>", "Invalid time \"1.5\" in sequence \"N\""},
        {"<N><Term T=\"99999999999\" Value=\"1\"/></N>", "Invalid time \"99999999999\" in sequence \"N\""},
        {"<N><Term T=\"4\" Value=\"abc\"/></N>",
         "Invalid value \"abc\" at time 4 in sequence \"N\": Could not convert \"abc\" into an integer"},
        {"<N><Term T=\"4\" Value=\"\"/></N>",
         "Invalid value \"\" at time 4 in sequence \"N\": Could not convert \"\" into an integer"},
    };
    for (const auto& Case : Cases) {
        TGIntegerSeq Seq("N", 0);
        EXPECT_EQ(ErrorOf([&] { LoadXML(Seq, Case.Document); }), Case.Message) << Case.Document;
    }

    TGBlendingSeq Blending("Blend", bParent);
    // The root element's name is not checked against the sequence: <B> loads into the sequence
    // named Blend, whose own name appears in the message. The ordinal range check runs after
    // parsing.
    EXPECT_EQ(ErrorOf([&] { LoadXML(Blending, "<B><Term T=\"0\" Value=\"6\"/></B>"); }),
              "Invalid value \"6\" at time 0 in sequence \"Blend\": 6 is not an ordinal from 0 to 5");
    TGBoolSeq Bools("Visible", true);
    EXPECT_EQ(
        ErrorOf([&] { LoadXML(Bools, "<B><Term T=\"0\" Value=\"yes\"/></B>"); }),
        "Invalid value \"yes\" at time 0 in sequence \"Visible\": Could not convert \"yes\" into a boolean");

    // Binary input that ends before the declared terms do reports a stream read error, while a
    // negative count or an unknown value type is refused with its number in the message. A huge
    // count with no bytes behind it fails on the read.
    const struct {
        std::string Bytes;
        const char* Message;
    } Binary[] = {
        {std::string("\x02\xFF", 2), "Invalid term count -1 in sequence \"N\""},
        {std::string("\x02\x02\x02\x00\x0A\x02\x01"
                     "1",
                     8),
         "Stream read error"},
        {std::string("\x02\x01\x06", 3), "Invalid value type 6 in stream"},
        {std::string("\x04\xFF\xFF\xFF\x7F", 5), "Stream read error"}, // a huge count, no terms
    };
    for (const auto& Case : Binary) {
        TGIntegerSeq Seq("N", 0);
        EXPECT_EQ(ErrorOf([&] { LoadBinary(Seq, Case.Bytes); }), Case.Message);
    }
}

TEST(VarSeqTest, SequencesHoldOnlyTheirKindOfValue) {
    TGVarSeq Plain("P", TGVariant());
    // The plain sequence refuses a resource value, and the value part of the message is empty.
    EXPECT_EQ(ErrorOf([&] { Plain.SetValue(1, TGVariant::Resource(nullptr)); }),
              "Invalid value \"\" at time 1 in sequence \"P\": not a resource sequence");
    TGTextVAlignSeq VAlign("VAlign", vaMiddle);
    EXPECT_EQ(VAlign.GetVAlignValue(0), vaMiddle);
    // The vertical-alignment sequence refuses 3, one past its last ordinal, but accepts the real
    // 2.0, which reads back as vaBottom.
    EXPECT_THROW(VAlign.SetValue(0, 3), Exception);
    VAlign.SetValue(0, 2.0f);
    EXPECT_EQ(VAlign.GetVAlignValue(0), vaBottom);
    // A count of 1 shows that the rejected write left no term behind.
    EXPECT_EQ(VAlign.GetCount(), 1);

    // Count is the number of values of each kind: the last valid ordinal, Count - 1, is accepted,
    // and both neighbours outside the range throw.
    const struct {
        TGOrdinalSeq* Seq;
        std::int32_t Count;
    } Ordinals[] = {
        {new TGBlendingSeq("A", bNone), 6},
        {new TGTextureFilterSeq("B", tfLinear), 3},
        {new TGTextAlignSeq("C", aCenter), 4},
        {new TGTextVAlignSeq("D", vaTop), 3},
        {new TGParticleEmitterShapeSeq("E", esLine), 4},
    };
    for (const auto& Case : Ordinals) {
        TGPtr<TGOrdinalSeq> Seq(Case.Seq);
        Seq->SetValue(0, Case.Count - 1);
        EXPECT_EQ(Seq->GetOrdinalValue(0), Case.Count - 1) << Seq->GetName();
        EXPECT_THROW(Seq->SetValue(0, Case.Count), Exception) << Seq->GetName();
        EXPECT_THROW(Seq->SetValue(0, -1), Exception) << Seq->GetName();
    }
}

TEST(VarSeqTest, OptimizeDropsEveryOtherInnerRepeatPerPass) {
    // One pass drops an inner term whose value equals both of its neighbours, but the term right
    // after a drop is kept. In 1,1,1,1,1 the terms at 10 and 30 go and the one at 20 stays, so a
    // run needs several passes to collapse. In these cases the first and last terms stay, and
    // empty or single-term sequences are unchanged.
    const struct {
        std::vector<std::int32_t> Values;
        std::vector<std::int32_t> Kept; // times (10 x index) left after one pass
    } Cases[] = {
        {{1, 1, 1}, {0, 20}},
        {{1, 1, 1, 1, 1}, {0, 20, 40}},
        {{1, 2, 1}, {0, 10, 20}},
        {{1, 1, 2, 2, 2, 3}, {0, 10, 20, 40, 50}},
        {{5}, {0}},
        {{}, {}},
    };
    for (const auto& Case : Cases) {
        TGIntegerSeq Seq("N", 0);
        for (std::size_t I = 0; I < Case.Values.size(); ++I)
            Seq.SetValue(std::int32_t(10 * I), Case.Values[I]);
        Seq.Optimize();
        EXPECT_EQ(TimesOf(Seq), Case.Kept);
    }
}

TEST(VarSeqTest, AssignAndCloneCopyTermsIntoTheRightClass) {
    TGIntegerSeq Source("Frame", 4);
    Source.SetValue(0, 1);
    Source.SetValue(50, 2);

    TGIntegerSeq Dest("Other", 9);
    Dest.SetValue(25, 100);
    // Assign replaces Dest's terms wholesale, so its own term at 25 is gone.
    Dest.Assign(&Source);
    EXPECT_EQ(Dest.GetName(), "Other"); // name and default are not copied
    EXPECT_EQ(Dest.GetIntegerValue(-1), 9);
    EXPECT_EQ(TimesOf(Dest), (std::vector<std::int32_t>{0, 50}));

    TGObject Owner;
    // Unlike Assign, Clone also carries the name and the default, sets the given owner, and
    // produces the source's own class, which the dynamic_cast checks.
    auto* Copy = dynamic_cast<TGIntegerSeq*>(Source.Clone(&Owner));
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->GetOwner(), &Owner);
    EXPECT_EQ(Copy->GetName(), "Frame");
    EXPECT_EQ(Copy->GetIntegerValue(-1), 4);
    EXPECT_EQ(Copy->GetIntegerValue(60), 2);

    TGBlendingSeq Blending("B", bAdd);
    auto* BlendingCopy = dynamic_cast<TGBlendingSeq*>(Blending.Clone(&Owner));
    ASSERT_NE(BlendingCopy, nullptr);
    EXPECT_THROW(BlendingCopy->SetValue(0, 6), Exception); // the range travels with the clone

    TGXMLNode NotASequence;
    // AssignTo a non-sequence throws EInvalidCast; assigning a sequence to itself keeps its two
    // terms rather than clearing them.
    EXPECT_THROW(Source.AssignTo(&NotASequence), EInvalidCast);
    Source.AssignTo(&Source);
    EXPECT_EQ(Source.GetCount(), 2);
}

} // namespace
