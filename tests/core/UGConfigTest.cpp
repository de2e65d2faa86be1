// Configuration documents: loaded unchanged, saved back, copied through their text.
#include "UGConfig.h"
#include "UGError.h"
#include "UGStream.h"

#include <gtest/gtest.h>

namespace {

// CR LF line ends, with integer, boolean and decimal attribute values; the tests compare the saved
// trees rather than these bytes.
const char* const MiscDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<Misc SecondsPerSpeechLine=\"4\" Fullscreen=\"False\">\r\n"
                                 "  <ScoreMode HintScore=\"150\" ComboScore=\"80\" CoinScore=\"40\"/>\r\n"
                                 "  <ToolTip ShortDelay=\"0.6\"/>\r\n"
                                 "</Misc>\r\n";

TEST(ConfigTest, LoadsSavesAndCopiesTheWholeTree) {
    TGConfig Config;
    Config.SetURL("Misc.cfg");
    TGMemoryStream In{std::string(MiscDocument)};
    Config.LoadFromStream(In, nullptr);
    EXPECT_EQ(Config.GetXML().GetName(), "Misc");
    EXPECT_EQ(Config.GetXML().GetIntAttr("SecondsPerSpeechLine"), 4);
    EXPECT_EQ(Config.GetXML().FindChild("ScoreMode")->GetIntAttr("CoinScore"), 40);
    // An attribute missing from the document throws rather than returning a default.
    EXPECT_THROW(Config.GetXML().GetIntAttr("HintRefillTime"), Exception);

    TGMemoryStream Out;
    Config.SaveToStream(Out);
    TGConfig Reloaded;
    // Rewinds the written stream so the reload starts at the first byte saved.
    Out.SetPosition(0);
    Reloaded.LoadFromStream(Out, nullptr);
    // Both sides are serialised the same way, so any formatting difference between the source text
    // and the saved text does not matter.
    EXPECT_EQ(Reloaded.GetXML().SaveToString(), Config.GetXML().SaveToString());

    TGPtr<TGConfig> Copy(static_cast<TGConfig*>(Config.Clone(nullptr)));
    EXPECT_EQ(Copy->GetXML().SaveToString(), Config.GetXML().SaveToString());
    // Clone carries the URL over as well as the tree.
    EXPECT_EQ(Copy->GetURL(), "Misc.cfg");
    // A copy is a copy: changing it leaves the original alone.
    Copy->GetXML().SetIntAttr("SecondsPerSpeechLine", 9);
    EXPECT_EQ(Config.GetXML().GetIntAttr("SecondsPerSpeechLine"), 4);
    TGObject NotAConfig;
    // Assigning into an object that is not a TGConfig is refused with EInvalidCast.
    EXPECT_THROW(Config.AssignTo(&NotAConfig), EInvalidCast);
}

TEST(ConfigTest, ABrokenDocumentNamesItself) {
    TGConfig Config;
    Config.SetURL("Misc.cfg");
    // Open is never closed before </Misc>, so parsing fails, and the URL set above must appear in
    // the message.
    TGMemoryStream In{std::string("<Misc><Open></Misc>")};
    try {
        Config.LoadFromStream(In, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_NE(std::string(E.what()).find("Misc.cfg"), std::string::npos) << E.what();
    }
}

} // namespace
