#pragma once
// Messages of the game to the person at the desktop: a message box with the game's title (every
// host also writes the line to stderr, for logs and terminals).

#include "UGWindowHost.h"

#include <string>

// The game's application title: window caption and message box caption.
inline constexpr const char* GameTitle = "Gloamwick - Tarrow Affair";

// The host's message box captioned Caption, for a message shown as the program ends: an
// unattended desktop (a test run under a virtual display) must not keep the process alive, so the
// box closes itself with the process, ending with ExitCode, after ExitMessageSeconds.
void ShowExitMessage(IGWindowHost& Host, TGMessageKind Kind, const std::string& Text, int ExitCode = 0,
                     const std::string& Caption = GameTitle);
inline constexpr int ExitMessageSeconds = 10;
