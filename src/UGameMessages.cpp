#include "UGameMessages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

void ShowMessageEverywhere(IGWindowHost& Host, TGMessageKind Kind, const std::string& Text,
                           const std::string& Caption) {
    // The headless host writes the line itself.
    if (!Host.IsHeadless()) WriteMessageToStderr(Caption, Text);
    Host.ShowMessage(Kind, Caption, Text);
}

void ShowExitMessage(IGWindowHost& Host, TGMessageKind Kind, const std::string& Text, int ExitCode,
                     const std::string& Caption) {
    if (!Host.IsHeadless()) {
        std::thread([ExitCode] {
            std::this_thread::sleep_for(std::chrono::seconds(ExitMessageSeconds));
            std::fflush(stderr);
            std::_Exit(ExitCode);
        }).detach();
    }
    ShowMessageEverywhere(Host, Kind, Text, Caption);
}
