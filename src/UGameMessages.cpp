/*
 * Shows a message that ends the program; on a desktop, a detached timer thread ends the process
 * with ExitCode even if the box is still open.
 */
#include "UGameMessages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

void ShowExitMessage(IGWindowHost& Host, TGMessageKind Kind, const std::string& Text, int ExitCode,
                     const std::string& Caption) {
    if (!Host.IsHeadless()) {
        std::thread([ExitCode] {
            std::this_thread::sleep_for(std::chrono::seconds(ExitMessageSeconds));
            // _Exit skips the usual stream flushing, so the logged line is flushed first.
            std::fflush(stderr);
            std::_Exit(ExitCode);
        }).detach();
    }
    Host.ShowMessage(Kind, Caption, Text);
}
