#pragma once
// Messages of the game to the person at the desktop: always a line on stderr (for logs and
// terminals), and on a desktop also a message box with the game's title.

#include "UGWindowHost.h"

#include <string>

// The game's application title: window caption and message box caption.
inline constexpr const char* GameTitle = "Gloamwick - Tarrow Affair";

// A message box (stderr without display) captioned Caption, plus the line on stderr.
void ShowMessageEverywhere(IGWindowHost& Host, TGMessageKind Kind, const std::string& Text,
                           const std::string& Caption = GameTitle);
// As ShowMessageEverywhere, for a message shown as the program ends: an unattended desktop (a
// test run under a virtual display) must not keep the process alive, so the box closes itself
// with the process after ExitMessageSeconds.
void ShowExitMessage(IGWindowHost& Host, TGMessageKind Kind, const std::string& Text, int ExitCode = 0,
                     const std::string& Caption = GameTitle);
inline constexpr int ExitMessageSeconds = 10;
