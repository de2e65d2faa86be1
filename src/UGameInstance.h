#pragma once
// The single-instance guard: one copy of the game per data folder (company, product, version),
// so that two copies never write the same profiles.

class IGWindowHost;

// The text a second copy shows.
inline constexpr const char* AlreadyRunningMessage = "One instance of application is already running";
// Where the guard's lock lives: "Instance.lock" in the application data folder.
inline constexpr const char* InstanceLockName = "Instance.lock";

// Takes the guard. Answers false when another copy holds it: the message has been shown (on
// stderr, and in a box on a desktop, which closes by itself with the program) and the program
// must end with exit code 0. When the guard cannot be taken for another reason the program goes
// on without it, after a warning; when the data folder cannot be named (a missing or broken
// VersionInfo.xml) it goes on silently, and the start-up reports that failure.
bool EnterGame(IGWindowHost& Host);
// Releases the guard.
void LeaveGame();
