// A profile survives the program being killed in the middle of a save: a child process saves
// profile after profile on the real disk and is killed with SIGKILL at a random moment; every
// time, the profile (after the start-up repair) reads whole and holds one complete save of the
// child's.
#include "AppTestSupport.h"
#include "UProfileStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A save of generation G: every entry names G, and the saved game is large enough that writing
// it takes a while.
TProfileEntries Generation(long G) {
    const std::string Mark = "G=" + std::to_string(G) + ";";
    TProfileEntries Entries;
    Entries["Brief.cfg"] = "<BriefPlayerInfo Mark=\"" + Mark + "\"/>";
    std::string Saved;
    for (int I = 0; I < 4000; ++I)
        Saved += Mark + std::to_string(I * 7919 % 1000003) + "\n";
    Entries["Player.cfg"] = DeflateProfileEntry(Saved);
    Entries["loc\\Location_01_02.loc"] = DeflateProfileEntry("<Location Mark=\"" + Mark + "\"/>");
    return Entries;
}

// The generation every entry names; -1 when they disagree.
long GenerationOf(const TProfileEntries& Entries) {
    const auto Mark = [](const std::string& Text) {
        const std::size_t At = Text.find("G=");
        return At == std::string::npos ? -2L : std::stol(Text.substr(At + 2));
    };
    const long Brief = Mark(Entries.at("Brief.cfg"));
    const std::string Saved = InflateProfileEntry(Entries.at("Player.cfg"), "Player.cfg");
    const long Location = Mark(InflateProfileEntry(Entries.at("loc\\Location_01_02.loc"), "loc"));
    return Brief == Mark(Saved) && Brief == Location ? Brief : -1;
}

TEST(ProfileKillTest, AKillAtAnyMomentOfASaveLeavesOneWholeSave) {
    TTempFolder Temp;
    const std::string File = Temp.Path() + "/Profile01.plr";
    TProfileStore().Write(File, Generation(0));
    std::mt19937 Random(20261213);
    for (int Round = 1; Round <= 30; ++Round) {
        const long First = Round * 1000000L;
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            TProfileStore Store;
            for (long G = First;; ++G)
                Store.Write(File, Generation(G));
        }
        // Once the child has saved at least once, the kill lands anywhere in a later save.
        for (int Wait = 0; Wait < 10000; ++Wait) {
            try {
                if (GenerationOf(TProfileStore().Read(File)) >= First) break;
            } catch (const std::exception&) {
            }
            usleep(1000);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(Random));
        kill(Child, SIGKILL);
        int Status = 0;
        waitpid(Child, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status)) << "the saving child was killed";

        TProfileStore Store;
        Store.Recover(File);
        TProfileEntries Entries;
        ASSERT_NO_THROW(Entries = Store.Read(File)) << "round " << Round;
        const long G = GenerationOf(Entries);
        // One of this round's saves, whole.
        EXPECT_GE(G, First) << "round " << Round << " holds generation " << G;
    }
}

} // namespace
