/*
 * Tests for reading and writing recording lines. ReadAll pulls every command from text through
 * TGRecordingReader and ReadPlaybackCommand, and ErrorOf turns a raised Exception into its
 * message. The cases cover command names, numbers, data strings, separators, line endings and the
 * line-length limit. Lines written by the formatters are read back, and the checked reader is
 * shown refusing commands or parameters the player cannot replay.
 */
#include "UGPlaybackCommand.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

namespace {

std::vector<TPlaybackCommand> ReadAll(const std::string& Text, std::size_t MaxLine = 1000) {
    // MaxLine is the reader's longest allowed line; the default of 1000 matches the limit tested
    // below.
    TGRecordingReader Reader(std::string_view(Text), MaxLine);
    std::vector<TPlaybackCommand> Result;
    TPlaybackCommand Command;
    while (ReadPlaybackCommand(Reader, Command))
        Result.push_back(Command);
    // The final call, which returns false at the end of the source, leaves Cmd empty, so no stale
    // command is left behind.
    EXPECT_TRUE(Command.Cmd.empty());
    return Result;
}

std::string ErrorOf(const std::string& Text, std::size_t MaxLine = 1000) {
    try {
        ReadAll(Text, MaxLine);
    } catch (const Exception& E) {
        return E.Message();
    }
    // Returned when the whole text reads without raising, and compared against in the length
    // tests.
    return "(no error)";
}

} // namespace

// Each expected entry lists Cmd, StrPar, P1 and P2 in that order. Only the Data command fills
// StrPar, and numbers after the data string still fill P1 and P2.
TEST(UGPlaybackCommandTest, ParsesEveryLineForm) {
    const struct {
        const char* Name;
        std::string Text;
        std::vector<TPlaybackCommand> Expected;
    } Cases[] = {
        {"key down", "KeyDown 13\r\n", {{"KeyDown", "", 13, 0}}},
        {"mouse move", "MouseMove 10 20\r\n", {{"MouseMove", "", 10, 20}}},
        {"extra number fills P2", "Draw 500 7\r\n", {{"Draw", "", 500, 7}}},
        {"bare name", "AppActivate\r\n", {{"AppActivate", "", 0, 0}}},
        {"missing numbers are 0", "KeyUp", {{"KeyUp", "", 0, 0}}},
        {"data fills StrPar", "Data QUJD\r\n", {{"Data", "QUJD", 0, 0}}},
        {"data with numbers after it", "Data QUJD 4 5", {{"Data", "QUJD", 4, 5}}},
        {"seed", "RandSeed -123456789\r\n", {{"RandSeed", "", -123456789, 0}}},
        {"limits", "X 2147483647 -2147483648", {{"X", "", 2147483647, INT32_MIN}}},
        {"tokens beyond P2 ignored", "Draw 1 2 junk 4", {{"Draw", "", 1, 2}}},
        {"LF only and blank lines skipped",
         "\n\r\n  \t\r\nIdle 5\n\n\nDraw 6\n",
         {{"Idle", "", 5, 0}, {"Draw", "", 6, 0}}},
        {"any character up to 32 separates",
         "\tMouseMove\x01"
         "3\x1F-4\r",
         {{"MouseMove", "", 3, -4}}},
        {"last line without ending", "Idle 1\r\nDraw 2", {{"Idle", "", 1, 0}, {"Draw", "", 2, 0}}},
        {"empty source", "", {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Got = ReadAll(Case.Text);
        ASSERT_EQ(Got.size(), Case.Expected.size());
        for (std::size_t I = 0; I < Got.size(); ++I) {
            EXPECT_EQ(Got[I].Cmd, Case.Expected[I].Cmd);
            EXPECT_EQ(Got[I].StrPar, Case.Expected[I].StrPar);
            EXPECT_EQ(Got[I].P1, Case.Expected[I].P1);
            EXPECT_EQ(Got[I].P2, Case.Expected[I].P2);
        }
    }
}

TEST(UGPlaybackCommandTest, DamagedLinesRaiseNamingLineAndToken) {
    const struct {
        const char* Name;
        std::string Text;
        std::vector<std::string> MessageParts;
    } Cases[] = {
        {"letters", "Idle 1\r\n\r\nKeyDown abc\r\n", {"Line 3", "'abc'"}},
        {"trailing garbage", "Draw 12x", {"Line 1", "'12x'"}},
        {"hexadecimal not accepted", "Draw 0x10", {"'0x10'"}},
        {"overflow", "Draw 2147483648", {"'2147483648'"}},
        {"underflow", "Draw -2147483649", {"'-2147483649'"}},
        {"bare sign", "MouseMove 1 -", {"'-'"}},
        {"bad second number", "MouseMove 1 2.5", {"Line 1", "'2.5'"}},
        {"line too long", "Idle 1\n" + std::string(1001, 'A') + "\n", {"Line 2", "longer than 1000"}},
        {"unterminated line too long", std::string(1001, 'A'), {"Line 1", "longer than 1000"}},
        {"unterminated line too long with CR", std::string(1001, 'A') + "\r", {"Line 1", "longer than 1000"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Message = ErrorOf(Case.Text);
        for (const auto& Part : Case.MessageParts)
            EXPECT_NE(Message.find(Part), std::string::npos) << Message;
    }
    // Exactly 1000 characters pass with either ending, while 1001 fail even without a line end; a
    // trailing CR is not counted toward the length.
    EXPECT_EQ(ErrorOf(std::string(1000, 'A') + "\r\n"), "(no error)");
    EXPECT_EQ(ErrorOf(std::string(1000, 'A') + "\r"), "(no error)");
}

TEST(UGPlaybackCommandTest, ReadsLinesSpanningManyChunksFromAStream) {
    // A 300000-character data line crosses many reads from the stream and still comes back whole.
    const std::string Big(300000, 'Q');
    TGMemoryStream Stream("RandSeed 7\r\nData " + Big + "\r\nDraw 11\r\n");
    TGRecordingReader Reader(Stream);
    TPlaybackCommand Command;
    ASSERT_TRUE(ReadPlaybackCommand(Reader, Command));
    EXPECT_EQ(Command.P1, 7);
    ASSERT_TRUE(ReadPlaybackCommand(Reader, Command));
    EXPECT_EQ(Command.StrPar, Big);
    ASSERT_TRUE(ReadPlaybackCommand(Reader, Command));
    EXPECT_EQ(Command.Cmd, "Draw");
    // The line number counts lines read so far, so it is 3 after the third command.
    EXPECT_EQ(Reader.GetLineNumber(), 3);
    EXPECT_FALSE(ReadPlaybackCommand(Reader, Command));
}

TEST(UGPlaybackCommandTest, WrittenLinesReadBack) {
    // Each written line ends in CR LF; numbers that are not given are left out rather than written
    // as 0.
    EXPECT_EQ(FormatPlaybackCommand("DblClick"), "DblClick\r\n");
    EXPECT_EQ(FormatPlaybackCommand("KeyDown", 13), "KeyDown 13\r\n");
    EXPECT_EQ(FormatPlaybackCommand("MouseMove", -10, 20), "MouseMove -10 20\r\n");
    EXPECT_EQ(FormatPlaybackData("QUJD"), "Data QUJD\r\n");
    const auto Got = ReadAll(FormatPlaybackCommand("RandSeed", -5) + FormatPlaybackData("QUJD") +
                             FormatPlaybackCommand("MouseMove", 3, 4));
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[0].P1, -5);
    EXPECT_EQ(Got[1].StrPar, "QUJD");
    EXPECT_EQ(Got[2].P2, 4);
}

TEST(UGPlaybackCommandTest, TheCloseRequestLineRoundTripsAndIsAnEvent) {
    EXPECT_EQ(FormatPlaybackCommand("AppClose"), "AppClose\r\n");
    TGRecordingReader Reader(FormatPlaybackCommand("Draw", 11) + FormatPlaybackCommand("AppClose") +
                             FormatPlaybackCommand("Draw", 22));
    TPlaybackCommand Command;
    std::vector<std::string> Names;
    // The checked reader passes AppClose between two Draw lines unchanged.
    while (ReadCheckedPlaybackCommand(Reader, Command))
        Names.push_back(Command.Cmd);
    EXPECT_EQ(Names, (std::vector<std::string>{"Draw", "AppClose", "Draw"}));
    EXPECT_TRUE(IsPlaybackEvent("AppClose"));
    EXPECT_TRUE(IsPlaybackEvent("Draw"));
    EXPECT_FALSE(IsPlaybackEvent("RandSeed"));
    EXPECT_FALSE(IsPlaybackEvent("Data"));
    EXPECT_FALSE(IsPlaybackEvent("Close"));
}

// What the player takes and what it refuses, line by line; the content tool's "rec info" reads
// with the same function.
TEST(UGPlaybackCommandTest, CheckedReadingRefusesWhatThePlayerCannotReplay) {
    // Error is matched as a prefix of the message. The cases show that keys stop at 255, mouse
    // buttons at 2 and Idle at 0. A missing parameter is refused, unlike in plain reading where
    // KeyUp gives 0. Command names must match case exactly.
    const struct {
        std::string Line;
        std::string Error; // empty: accepted
    } Cases[] = {
        {"AppClose", ""},
        {"AppClose 5", ""}, // further tokens are ignored, as for every command
        {"KeyDown 255", ""},
        {"MouseUp 2", ""},
        {"Draw 2147483647", ""},
        {"MouseMove -5 -7", ""},
        {"KeyDown 256", "Line 1 of the recording is damaged: \"KeyDown 256\""},
        {"KeyPress -1", "Line 1 of the recording is damaged"},
        {"MouseDown 3", "Line 1 of the recording is damaged"},
        {"Idle -1", "Line 1 of the recording is damaged"},
        {"KeyUp", "Line 1 of the recording is damaged"},
        {"MouseMove 5", "Line 1 of the recording is damaged"},
        {"Draw x", "Line 1 of the recording is damaged"},
        {"Close", "Unknown command: Close"},
        {"appclose", "Unknown command: appclose"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Line);
        TGRecordingReader Reader(Case.Line + "\r\n");
        TPlaybackCommand Command;
        std::string Error;
        try {
            EXPECT_TRUE(ReadCheckedPlaybackCommand(Reader, Command));
        } catch (const EDamagedRecording& E) {
            Error = E.Message();
        }
        if (Case.Error.empty())
            EXPECT_EQ(Error, "");
        else
            EXPECT_EQ(Error.rfind(Case.Error, 0), 0u) << Error;
    }
}
