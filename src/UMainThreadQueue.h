#pragma once
// Work that only the main thread may do (making the game screen, loading the profile and its
// locations, switching locations), asked for by a loader thread: the loader thread posts it and
// waits until the main thread has run it between frames; whatever the work raises is raised again
// on the loader thread. On the main thread itself the work runs at once.
//
// No deadlock: the main thread may wait inside the resource library for a URL that a loader
// thread is loading. A loader thread posts work only from a loader queue's special entry, never
// from inside a resource's load, so while it waits here it has no URL marked as loading and the
// main thread never waits for it; and the main thread runs the posted work from every frame
// (TApp::Draw, the loading screens' Update) and when the loader threads stop.

#include <chrono>
#include <functional>

// Runs Work on the main thread and returns when it has run; raises what Work raised.
void RunOnMainThread(std::function<void()> Work);
// Main thread: runs the work posted so far, oldest first (each poster is released when its work
// is done). Work that runs frames may call it again; each piece runs once. Nothing elsewhere.
void ProcessMainThreadQueue();
// Whether work is waiting for the main thread.
bool MainThreadWorkPending();
// Main thread: waits until work is posted or Until has come; answers whether work waits.
bool WaitForMainThreadWork(std::chrono::steady_clock::time_point Until);
