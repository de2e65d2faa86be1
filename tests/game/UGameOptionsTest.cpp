// The program's own options.
#include "UGameOptions.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Double-dash options are taken into fields; single-dash switches pass through in order, a value
// such as x.rec staying after its "-file".
TEST(GameOptionsTest, OptionsAreTakenAndSwitchesPassedOn) {
    const TGameOptions Options = ParseGameOptions(
        {"--data", "demo", "-NoSound", "--frames", "60", "-p", "-file", "x.rec", "--screenshot", "Last.PNG"});
    EXPECT_EQ(Options.DataFolder, "demo");
    EXPECT_EQ(Options.Frames, 60);
    EXPECT_EQ(Options.Screenshot, "Last.PNG");
    EXPECT_FALSE(Options.Headless);
    EXPECT_EQ(Options.Switches, (std::vector<std::string>{"-NoSound", "-p", "-file", "x.rec"}));

    // Headless means without sound as well.
    const TGameOptions Headless = ParseGameOptions({"--headless"});
    EXPECT_TRUE(Headless.Headless);
    EXPECT_EQ(Headless.Switches, (std::vector<std::string>{"-nosound"}));
    EXPECT_FLOAT_EQ(ParseGameOptions({"--speed", "2.5"}).Speed, 2.5f);
    // Zero means no --speed was given.
    EXPECT_FLOAT_EQ(Headless.Speed, 0); // chosen by the player: 1 in a window, 100 headless
    EXPECT_TRUE(ParseGameOptions({"-h"}).Help);
    EXPECT_TRUE(ParseGameOptions({"--version"}).Version);
    EXPECT_TRUE(ParseGameOptions({"--strict"}).Strict);
    EXPECT_FALSE(Options.Strict);
    // The extension check ignores case and accepts names with a folder part.
    for (const char* Name : {"shot.jpg", "Shot.JPEG", "a/b.png"})
        EXPECT_EQ(ParseGameOptions({"--screenshot", Name}).Screenshot, Name);
}

// Each malformed list must throw an Exception with exactly this message; reaching ADD_FAILURE
// means nothing was thrown.
TEST(GameOptionsTest, MalformedOptionsAreNamed) {
    struct Case {
        std::vector<std::string> Args;
        const char* Message;
    };
    // An extension alone is no file name, a speed must lie in (0, 1000], and a lone "-" or a bare
    // word are rejected as well.
    const Case Cases[] = {
        {{"--data"}, "option --data needs a value"},
        {{"--frames", "0"}, "--frames needs a positive number, not \"0\""},
        {{"--frames", "many"}, "--frames needs a positive number, not \"many\""},
        {{"--screenshot", "shot.gif"},
         "--screenshot writes PNG (.png) or JPEG (.jpg, .jpeg) files: \"shot.gif\""},
        {{"--screenshot", ".jpg"}, "--screenshot writes PNG (.png) or JPEG (.jpg, .jpeg) files: \".jpg\""},
        {{"--fullscreen"}, "unknown option \"--fullscreen\" (see --help)"},
        {{"--speed", "0"}, "--speed needs a number above 0 and up to 1000, not \"0\""},
        {{"--speed", "fast"}, "--speed needs a number above 0 and up to 1000, not \"fast\""},
        {{"--speed", "1e9"}, "--speed needs a number above 0 and up to 1000, not \"1e9\""},
        // The game's switches are known in any case; anything else is a mistake.
        {{"-zzz"}, "unknown switch \"-zzz\" (see --help)"},
        {{"-NoSound", "-p", "-Strict"}, "unknown switch \"-Strict\" (see --help)"},
        {{"--headless", "game.rec"}, "unexpected argument \"game.rec\" (see --help)"},
        {{"-"}, "unknown switch \"-\" (see --help)"},
    };
    for (const Case& C : Cases) {
        try {
            ParseGameOptions(C.Args);
            ADD_FAILURE() << C.Message;
        } catch (const Exception& E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
}

// GameDataCandidates gives three folders, the given one first; the last ends with the 16
// characters "/share/gloamwick".
TEST(GameOptionsTest, DataIsLookedForInOrderAndTheMessageSaysWhere) {
    // The program's folder comes first; the build tree's and the installed data folder follow.
    const std::vector<std::string> Candidates = GameDataCandidates("/opt/game/bin");
    ASSERT_GE(Candidates.size(), 1u);
    EXPECT_EQ(Candidates.front(), "/opt/game/bin");
    ASSERT_EQ(Candidates.size(), 3u);
    EXPECT_EQ(Candidates.back().substr(Candidates.back().size() - 16), "/share/gloamwick");

    // The process id in the name keeps concurrent runs apart.
    const auto Root =
        std::filesystem::temp_directory_path() / ("gw-data-search-" + std::to_string(::getpid()));
    for (const char* Name : {"empty", "first", "second"})
        std::filesystem::create_directories(Root / Name);
    for (const char* Name : {"first", "second"})
        std::ofstream(Root / Name / "VersionInfo.xml") << "<VersionInfo/>";
    // A folder named like the file does not count.
    std::filesystem::create_directories(Root / "empty" / "Sub" / "VersionInfo.xml");
    const std::string Empty = (Root / "empty").string(), First = (Root / "first").string(),
                      Second = (Root / "second").string(), Missing = (Root / "missing").string();
    // The first candidate holding the file wins; missing and empty folders are skipped.
    EXPECT_EQ(FindGameData({Missing, Empty, First, Second}), First);
    EXPECT_EQ(FindGameData({Second, First}), Second);
    // No candidate holds the file, so the result is empty; an empty candidate string is also
    // passed over.
    EXPECT_EQ(FindGameData({Empty + "/Sub", Missing, ""}), "");
    EXPECT_EQ(FindGameData({}), "");
    // Removes the temporary tree before the message checks.
    std::filesystem::remove_all(Root);

    // Several folders are joined with commas and "or" before the last.
    EXPECT_EQ(NoGameDataMessage({"/a/bin", "/b/demo-data", "/usr/share/gloamwick"}),
              "no game data (VersionInfo.xml) in /a/bin, /b/demo-data or /usr/share/gloamwick; name the data "
              "folder with --data DIR");
    // A single folder is named alone.
    EXPECT_EQ(NoGameDataMessage({"/a/bin"}),
              "no game data (VersionInfo.xml) in /a/bin; name the data folder with --data DIR");
}

} // namespace
