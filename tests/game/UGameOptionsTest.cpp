// The program's own options.
#include "UGameOptions.h"
#include "UGError.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_FLOAT_EQ(Headless.Speed, 0); // chosen by the player: 1 in a window, 100 headless
    EXPECT_TRUE(ParseGameOptions({"-h"}).Help);
    EXPECT_TRUE(ParseGameOptions({"--version"}).Version);
}

TEST(GameOptionsTest, MalformedOptionsAreNamed) {
    struct Case {
        std::vector<std::string> Args;
        const char* Message;
    };
    const Case Cases[] = {
        {{"--data"}, "option --data needs a value"},
        {{"--frames", "0"}, "--frames needs a positive number, not \"0\""},
        {{"--frames", "many"}, "--frames needs a positive number, not \"many\""},
        {{"--screenshot", "shot.jpg"}, "--screenshot writes PNG files (.png): \"shot.jpg\""},
        {{"--fullscreen"}, "unknown option \"--fullscreen\" (see --help)"},
        {{"--speed", "0"}, "--speed needs a number above 0 and up to 1000, not \"0\""},
        {{"--speed", "fast"}, "--speed needs a number above 0 and up to 1000, not \"fast\""},
        {{"--speed", "1e9"}, "--speed needs a number above 0 and up to 1000, not \"1e9\""},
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

} // namespace
