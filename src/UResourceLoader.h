#pragma once
// The game's resource library: the engine's library made safe for the loader threads, which
// fetch queued resources while the loading screens (and, sparingly, the game screen) run.
//
// Locks, always taken in this order and never the reverse: the library's items lock before the
// loading-URL lock, the loading-log lock or an archive's lock; none of the last three is held
// while another lock is taken.

#include "UGResourceLibrary.h"
#include "UGSingleFileSystem.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TResourceLoader;

// The archive file system made safe for the loader threads: every operation runs under one lock
// per archive, and an opened entry is read whole into a private memory copy while the lock is
// held, so that readers parse it on any thread without the lock. The copy is read-only: writing
// through it raises, because nothing could reach the archive.
class TSingleFileSystem : public TGSingleFileSystem {
    TG_CLASS(TSingleFileSystem, TGSingleFileSystem)
    TSingleFileSystem(TGObject* AOwner, const std::string& FileName) : TGSingleFileSystem(AOwner, FileName) {}

    int SetFileAttributes(std::string_view Name, std::uint32_t Attributes) override;
    int FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) override;
    int FindNext(TGSearchRec& F) override;
    void FindClose(TGSearchRec& F) override;
    std::int32_t FileAge(std::string_view Name) override;
    bool FileExists(std::string_view Name) override;
    bool DirectoryExists(std::string_view Name) override;
    bool DeleteFile(std::string_view Name) override;
    bool RemoveDirectory(std::string_view Name) override;
    bool DeleteFolder(std::string_view Name) override;
    bool ForceDirectories(std::string_view Name) override;

protected:
    std::unique_ptr<TGStream> DoCreateStream(std::string_view Name, TGFileMode Mode) override;

private:
    std::mutex FCS;
};

class TResourceLibrary : public TGResourceLibrary {
    TG_CLASS(TResourceLibrary, TGResourceLibrary)
    explicit TResourceLibrary(TGObject* AOwner = nullptr);
    // Stops the loader threads before any resource goes.
    ~TResourceLibrary() override;

    TResourceLoader& GetResourceLoader() { return *FResourceLoader; }

    // Two threads asking for the same URL never load it twice: the second waits until the
    // first has added it. A load that asks for its own URL, directly or through a cycle across
    // threads, fails into a stub instead of waiting for itself.
    int IndexOf(std::string_view URL) override;
    TGResource* GetResourceEx(std::string_view URL, bool RaiseIfMissing) override;
    bool IsLoaded(std::string_view URL) override;
    int GetCount() override;
    TGResource* GetItem(int Index) override;
    void Add(TGResource* Resource) override;
    void Extract(TGResource* Resource) override;
    void Clear() override;

    // Unloads URL: 0 removed and freed, 1 not present, 2 still referenced (kept). While any
    // load is in flight an unreferenced resource is kept too (2): the loading resource may have
    // looked it up already and not yet counted its reference.
    int RemoveByURL(std::string_view URL);
    // Every resource that Thread loads from now on has its URL appended to List (null: none).
    void SetThreadLoadingLog(std::thread::id Thread, std::vector<std::string>* List);
    bool IsLoadingResource(std::string_view URL);
    // Told (with the normalised URL) when the calling thread starts waiting for another
    // thread's load of that URL; the wait ends when that load is done. For tests: it runs with
    // the library's loading lock held, so it must not call the library.
    void SetWaitHook(std::function<void(const std::string& URL)> Hook) { FWaitHook = std::move(Hook); }

private:
    // The index of URL, loading it when needed; with KeepLocked the items lock stays held on
    // return (the caller reads the item, then unlocks).
    int InternalIndexOf(std::string_view URL, std::unique_lock<std::recursive_mutex>& Lock);
    void AddToLog(const std::string& URL);

    std::recursive_mutex FItemsCS;
    std::mutex FLoadingItemsCS;
    std::map<std::string, std::thread::id> FLoadingItems; // key -> the thread loading it
    std::map<std::thread::id, std::string> FWaiting;      // thread -> key it waits for
    std::condition_variable FLoadingDone;                 // a URL left FLoadingItems
    std::function<void(const std::string&)> FWaitHook;
    std::mutex FThreadLoadingLogsCS;
    std::vector<std::pair<std::thread::id, std::vector<std::string>*>> FThreadLoadingLogs;
    TResourceLoader* FResourceLoader;
};

// The loader threads and the share of the time they get. The main thread never waits for them:
// each frame it adds the frame's length to the main thread's time and lets them go on; each loader
// thread adds the time it spends on its entries to the auxiliary time, and takes a new entry only
// while the auxiliary time is below the share asked for of the two together. With a loading
// screen's share (0.8) that never stops them, so they work through the queue continuously; with
// the game screen's (0.01) they take an entry now and then.
class TResourceLoaderThreads : public TGObject {
    TG_CLASS(TResourceLoaderThreads, TGObject)
    explicit TResourceLoaderThreads(TResourceLoader* Loader);
    // Lets the threads finish the entries in hand (running the work they hand to the main
    // thread meanwhile, when called there) and ends them.
    ~TResourceLoaderThreads() override;

    // Starts one more loader thread; it waits until the first Execute.
    void Add();
    int GetCount() const { return int(FThreads.size()); }
    // Called once per frame, Interval being the frame's length in seconds: while something is
    // queued and loading may go on, counts the frame for the main thread and lets the loader
    // threads take entries while they have had less than AverageThreadsTime (0..1) of the
    // measured time. Never waits for them. Without loader threads (and unless suspended) the
    // calling thread takes the entries itself, one at least, for up to AverageThreadsTime of
    // Interval.
    void Execute(float Interval, float AverageThreadsTime);
    void ClearTimes();
    // Suspended threads finish the entries in hand and take no new one until resumed.
    void SetState(bool Suspended);

    // Milliseconds.
    std::uint32_t GetMainThreadTime() const;
    std::uint32_t GetAuxiliaryThreadsTime() const;
    // Whether any thread has an entry in hand.
    bool IsBusy() const;
    // Main thread, with time to spare in its frame: takes one queued entry itself (TryNext) when
    // the last Execute found that loading may go on and the threads are not suspended; answers
    // whether it took one. Its time is the main thread's, not counted against the share.
    bool TakeEntryHere();

    // Whether loading may go on now (the application is active, or the LoadWhenDeactivated
    // switch is on); always true until the application installs its rule. Asked on the thread
    // that calls Execute only.
    void SetCanLoad(std::function<bool()> CanLoad) { FCanLoad = std::move(CanLoad); }
    // The clock the threads measure their work with, in microseconds; tests replace it before
    // the first Add.
    void SetClock(std::function<std::uint64_t()> Microseconds) { FClock = std::move(Microseconds); }

private:
    void Run();
    // FLock held.
    bool MayTakeEntry() const;

    TResourceLoader* FLoader;
    std::vector<std::thread> FThreads;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    bool FSuspended = false;
    bool FCanLoadNow = false;                // the last Execute found that loading may go on
    float FShare = 0;                        // the last Execute's AverageThreadsTime
    int FBusy = 0;                           // threads with an entry in hand
    std::uint64_t FMainThreadTime = 0;       // microseconds
    std::uint64_t FAuxiliaryThreadsTime = 0; // microseconds
    std::function<bool()> FCanLoad;
    std::function<std::uint64_t()> FClock;
};

// The queue of URLs to load in the background, first in first out.
class TResourceLoader : public TGObject {
    TG_CLASS(TResourceLoader, TGObject)
    explicit TResourceLoader(TResourceLibrary* Library);
    // Stops the loader threads before the queue and the handlers they use go.
    ~TResourceLoader() override;

    void Add(std::string_view URL);
    // Empties the queue; entries in hand go on.
    void Clear();
    // The queued entries.
    int GetCount();
    std::vector<std::string> GetItems();
    // The queued entries and those in hand: 0 once everything queued has been done.
    int GetPending();
    // A handler takes a queued URL that is not a plain resource ("@Player", a location) and
    // answers whether it handled it; handlers are asked in the order they were added.
    using THandler = std::function<bool(const std::string& URL)>;
    void AddCustomHandler(THandler Handler);
    void ClearCustomHandlers();
    // Entries for which IsOrdered answers true keep their place among several loader threads:
    // such an entry waits until every entry taken before it is done, and no entry after it is
    // taken until it is done. Other entries load side by side. None is ordered until it is set.
    void SetOrderedEntries(std::function<bool(const std::string& URL)> IsOrdered);
    // Takes the first queued URL and loads it (run by a loader thread).
    void Next();
    // Takes the first queued URL and loads it only when that needs no waiting for other entries:
    // nothing ordered is in hand, and an ordered entry only when nothing at all is. Answers
    // whether it took one. The main thread helps the loader threads with it, and may, because it
    // never waits here for an entry whose work it would have to run itself.
    bool TryNext();
    TResourceLoaderThreads& GetThreads() { return *FThreads; }

private:
    // Loads an entry taken (counted in hand) by Next or TryNext, and counts it done.
    void Load(const std::string& URL, const std::vector<THandler>& Handlers, bool Ordered);

    TResourceLibrary* FLibrary;
    std::mutex FItemsCS;
    std::condition_variable FOrderChanged; // an entry was done
    std::vector<std::string> FItems;
    int FInHand = 0;
    bool FOrderedInHand = false;
    std::vector<THandler> FCustomHandlers;
    std::function<bool(const std::string&)> FIsOrdered;
    TResourceLoaderThreads* FThreads;
};

// The application's library and its loader queue; null without an application or when its
// library is not the game's thread-safe one (tests). Main thread.
TResourceLibrary* FindGameResourceLibrary();
TResourceLoader* FindGameResourceLoader();
