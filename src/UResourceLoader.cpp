/*
 * Makes resource loading usable from several threads. TSingleFileSystem serialises archive calls
 * and hands out read-only copies of entries. TResourceLibrary loads each URL on the first thread
 * that asks; later askers wait, and a cycle of waits raises an error. TResourceLoader is a queue
 * of URLs taken one at a time, where an ordered entry runs alone. TResourceLoaderThreads runs the
 * loader threads, or loads within each frame's budget when there are none, keeping loader time to
 * a share of main-thread time.
 */
#include "UResourceLoader.h"

#include "UGApp.h"

#include "UGUtils.h"
#include "UMainThreadQueue.h"

#include <chrono>
#include <cmath>

// --- TSingleFileSystem ----------------------------------------------------------------------

namespace {

// A private copy of an archive entry; writes are refused instead of being silently lost.
class TReadOnlyMemoryStream : public TGMemoryStream {
public:
    TReadOnlyMemoryStream(std::string Bytes, std::string AName)
        : TGMemoryStream(std::move(Bytes)), FName(std::move(AName)) {}
    std::size_t Write(const void*, std::size_t) override {
        throw EWriteError(Format("Cannot write \"%s\": archive entries are read-only", FName.c_str()));
    }
    void SetSize(std::int64_t) override {
        throw EWriteError(Format("Cannot write \"%s\": archive entries are read-only", FName.c_str()));
    }

private:
    std::string FName;
};

} // namespace

// Each archive call below takes FCS, so only one thread reads the archive at a time.
int TSingleFileSystem::SetFileAttributes(std::string_view Name, std::uint32_t Attributes) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::SetFileAttributes(Name, Attributes);
}
int TSingleFileSystem::FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::FindFirst(Pattern, AttrMask, F);
}
int TSingleFileSystem::FindNext(TGSearchRec& F) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::FindNext(F);
}
void TSingleFileSystem::FindClose(TGSearchRec& F) {
    std::lock_guard Lock(FCS);
    TGSingleFileSystem::FindClose(F);
}
std::int32_t TSingleFileSystem::FileAge(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::FileAge(Name);
}
bool TSingleFileSystem::FileExists(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::FileExists(Name);
}
bool TSingleFileSystem::DirectoryExists(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::DirectoryExists(Name);
}
bool TSingleFileSystem::DeleteFile(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::DeleteFile(Name);
}
bool TSingleFileSystem::RemoveDirectory(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::RemoveDirectory(Name);
}
bool TSingleFileSystem::DeleteFolder(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::DeleteFolder(Name);
}
bool TSingleFileSystem::ForceDirectories(std::string_view Name) {
    std::lock_guard Lock(FCS);
    return TGSingleFileSystem::ForceDirectories(Name);
}

// The entry is read out in full while FCS is held, so the returned copy is read without the lock;
// a Mode asking for writing still yields a copy that refuses writes.
std::unique_ptr<TGStream> TSingleFileSystem::DoCreateStream(std::string_view Name, TGFileMode Mode) {
    std::lock_guard Lock(FCS);
    auto Entry = TGSingleFileSystem::DoCreateStream(Name, Mode);
    return std::make_unique<TReadOnlyMemoryStream>(Entry->ReadAll(), std::string(Name));
}

// --- TResourceLibrary -----------------------------------------------------------------------

TResourceLibrary::TResourceLibrary(TGObject* AOwner)
    : TGResourceLibrary(AOwner), FResourceLoader(new TResourceLoader(this)) {}

// Freeing the loader frees its threads, which are joined before the items they fill are cleared.
TResourceLibrary::~TResourceLibrary() {
    Free(FResourceLoader);
    TResourceLibrary::Clear();
}

// Answers URL's index and loads it when needed: with Lock held when an index is returned, released
// when -1 is returned. Each pass looks up the key; a key that no resource class claims, or that no
// depository serves, gives -1. When no thread is loading the key, this thread marks it as its own,
// loads it outside both locks, then unmarks and inserts it. Otherwise the pass waits for the
// loading thread and starts over.
int TResourceLibrary::InternalIndexOf(std::string_view URL, std::unique_lock<std::recursive_mutex>& Lock) {
    const std::string Normal = FixURLSlashes(URL);
    const std::string Key = KeyOf(Normal);
    const std::thread::id Me = std::this_thread::get_id();
    for (;;) {
        Lock.lock();
        if (const auto [At, Found] = Find(Key); Found) return int(At);
        if (!ResourceClass(Key)) {
            Lock.unlock();
            return -1;
        }
        std::unique_lock Loading(FLoadingItemsCS);
        const auto Loader = FLoadingItems.find(Key);
        if (Loader == FLoadingItems.end()) {
            // FItemsCS stays held while the depository is chosen, so no other thread can mark the
            // same key in the meantime.
            Loading.unlock();
            TGResourceDepository* Depository = ChooseDepository(Normal);
            if (!Depository) {
                Lock.unlock();
                return -1;
            }
            Loading.lock();
            FLoadingItems[Key] = Me;
            Loading.unlock();
            // Both locks are released for the load itself, so other threads go on with other URLs,
            // and a load that asks the library for further URLs re-enters with no lock held.
            Lock.unlock();
            TGResource* Resource = nullptr;
            try {
                Resource = LoadWithStub(*Depository, Normal);
            } catch (...) {
                {
                    std::lock_guard Unmark(FLoadingItemsCS);
                    FLoadingItems.erase(Key);
                }
                FLoadingDone.notify_all();
                throw;
            }
            // FItemsCS is retaken before unmarking, so a woken waiter next finds the resource
            // already inserted.
            Lock.lock();
            {
                std::lock_guard Unmark(FLoadingItemsCS);
                FLoadingItems.erase(Key);
            }
            // Waiters wake and find the resource once the items lock is left.
            FLoadingDone.notify_all();
            AddToLog(Normal);
            return InsertItem(Resource);
        }
        // Someone is loading it. Waiting for ourselves, directly or through other threads that
        // wait in turn, would never end: follow the chain of waits first.
        for (std::thread::id Holder = Loader->second;;) {
            if (Holder == Me) {
                Loading.unlock();
                Lock.unlock();
                throw TGResourceException(Format("Resource \"%s\" refers to itself", Normal.c_str()));
            }
            const auto Waits = FWaiting.find(Holder);
            if (Waits == FWaiting.end()) break;
            const auto Next = FLoadingItems.find(Waits->second);
            if (Next == FLoadingItems.end()) break;
            Holder = Next->second;
        }
        // Recorded while the loading lock is held, so other threads' walks see this wait.
        FWaiting[Me] = Key;
        Lock.unlock();
        // The hook runs with FItemsCS released but the loading lock still held.
        if (FWaitHook) FWaitHook(Normal);
        // Ends once the holder erases the key, whether its load succeeded or threw.
        FLoadingDone.wait(Loading, [&] { return FLoadingItems.count(Key) == 0; });
        FWaiting.erase(Me);
        Loading.unlock();
    }
}

// Only a lock that InternalIndexOf left held is released here.
int TResourceLibrary::IndexOf(std::string_view URL) {
    std::unique_lock Lock(FItemsCS, std::defer_lock);
    const int Index = InternalIndexOf(URL, Lock);
    if (Lock.owns_lock()) Lock.unlock();
    return Index;
}

TGResource* TResourceLibrary::GetResourceEx(std::string_view URL, bool RaiseIfMissing) {
    std::unique_lock Lock(FItemsCS, std::defer_lock);
    const int Index = InternalIndexOf(URL, Lock);
    if (Index >= 0) return FItems[std::size_t(Index)].Resource; // read under the lock, released on return
    if (RaiseIfMissing) throw Error(Format("Resource \"%s\" not found", FixURLSlashes(URL).c_str()));
    return nullptr;
}

bool TResourceLibrary::IsLoaded(std::string_view URL) {
    std::lock_guard Lock(FItemsCS);
    return TGResourceLibrary::IsLoaded(URL);
}

int TResourceLibrary::GetCount() {
    std::lock_guard Lock(FItemsCS);
    return TGResourceLibrary::GetCount();
}

TGResource* TResourceLibrary::GetItem(int Index) {
    std::lock_guard Lock(FItemsCS);
    return TGResourceLibrary::GetItem(Index);
}

void TResourceLibrary::Add(TGResource* Resource) {
    std::lock_guard Lock(FItemsCS);
    TGResourceLibrary::Add(Resource);
}

void TResourceLibrary::Extract(TGResource* Resource) {
    std::lock_guard Lock(FItemsCS);
    TGResourceLibrary::Extract(Resource);
}

void TResourceLibrary::Clear() {
    std::lock_guard Lock(FItemsCS);
    TGResourceLibrary::Clear();
}

// Answers 0 when the resource was removed and freed, 1 when it is not in the library, and 2 while
// it has references or while any URL at all is being loaded.
int TResourceLibrary::RemoveByURL(std::string_view URL) {
    std::lock_guard Lock(FItemsCS);
    const auto [At, Found] = Find(KeyOf(URL));
    if (!Found) return 1;
    TGResource* Resource = FItems[At].Resource;
    if (Resource->GetRefCount() >= 1) return 2;
    {
        std::lock_guard Loading(FLoadingItemsCS);
        if (!FLoadingItems.empty()) return 2;
    }
    RemoveItem(At);
    Free(Resource);
    return 0;
}

bool TResourceLibrary::IsLoadingResource(std::string_view URL) {
    std::lock_guard Lock(FLoadingItemsCS);
    return FLoadingItems.count(KeyOf(URL)) > 0;
}

// One entry per thread: a second call replaces the list, and a null List stops logging for that
// thread.
void TResourceLibrary::SetThreadLoadingLog(std::thread::id Thread, std::vector<std::string>* List) {
    std::lock_guard Lock(FThreadLoadingLogsCS);
    for (auto& Entry : FThreadLoadingLogs)
        if (Entry.first == Thread) {
            Entry.second = List;
            return;
        }
    FThreadLoadingLogs.emplace_back(Thread, List);
}

void TResourceLibrary::AddToLog(const std::string& URL) {
    std::lock_guard Lock(FThreadLoadingLogsCS);
    for (const auto& [Thread, List] : FThreadLoadingLogs)
        if (Thread == std::this_thread::get_id() && List) List->push_back(URL);
}

// --- TResourceLoader ------------------------------------------------------------------------

TResourceLoader::TResourceLoader(TResourceLibrary* Library)
    : TGObject(Library), FLibrary(Library), FThreads(new TResourceLoaderThreads(this)) {}

TResourceLoader::~TResourceLoader() {
    Free(FThreads);
}

void TResourceLoader::Add(std::string_view URL) {
    std::lock_guard Lock(FItemsCS);
    FItems.emplace_back(URL);
}

void TResourceLoader::Clear() {
    std::lock_guard Lock(FItemsCS);
    FItems.clear();
}

int TResourceLoader::GetCount() {
    std::lock_guard Lock(FItemsCS);
    return int(FItems.size());
}

std::vector<std::string> TResourceLoader::GetItems() {
    std::lock_guard Lock(FItemsCS);
    return FItems;
}

// Counts entries taken out but not yet finished too, so the count stays above zero until each
// Load's guard has run.
int TResourceLoader::GetPending() {
    std::lock_guard Lock(FItemsCS);
    return int(FItems.size()) + FInHand;
}

void TResourceLoader::AddCustomHandler(THandler Handler) {
    std::lock_guard Lock(FItemsCS);
    FCustomHandlers.push_back(std::move(Handler));
}

void TResourceLoader::ClearCustomHandlers() {
    std::lock_guard Lock(FItemsCS);
    FCustomHandlers.clear();
}

void TResourceLoader::SetOrderedEntries(std::function<bool(const std::string& URL)> IsOrdered) {
    std::lock_guard Lock(FItemsCS);
    FIsOrdered = std::move(IsOrdered);
}

// Blocking take: waits while an ordered entry is in hand; for an ordered entry it also waits until
// the entries taken before it finish. The handlers are copied under the lock so that Load runs
// them without it.
void TResourceLoader::Next() {
    std::string URL;
    std::vector<THandler> Handlers;
    bool Ordered = false;
    {
        std::unique_lock Lock(FItemsCS);
        FOrderChanged.wait(Lock, [this] { return !FOrderedInHand; });
        if (FItems.empty()) return;
        URL = std::move(FItems.front());
        FItems.erase(FItems.begin());
        ++FInHand;
        Ordered = FIsOrdered && FIsOrdered(URL);
        if (Ordered) {
            FOrderedInHand = true;
            // The entries taken before it finish first. A thread waiting here holds no URL of the
            // library, so the work it waits for never waits for it.
            FOrderChanged.wait(Lock, [this] { return FInHand == 1; });
        }
        Handlers = FCustomHandlers;
    }
    Load(URL, Handlers, Ordered);
}

// The non-blocking take: instead of waiting it refuses, both while an ordered entry runs and when
// the front entry is ordered while others are in hand.
bool TResourceLoader::TryNext() {
    std::string URL;
    std::vector<THandler> Handlers;
    bool Ordered = false;
    {
        std::lock_guard Lock(FItemsCS);
        if (FItems.empty() || FOrderedInHand) return false;
        Ordered = FIsOrdered && FIsOrdered(FItems.front());
        if (Ordered && FInHand > 0) return false;
        URL = std::move(FItems.front());
        FItems.erase(FItems.begin());
        ++FInHand;
        if (Ordered) FOrderedInHand = true;
        Handlers = FCustomHandlers;
    }
    Load(URL, Handlers, Ordered);
    return true;
}

// TDone's destructor undoes the take on every way out, including a handler's early return and an
// exception from IndexOf, and wakes the takers waiting on FOrderChanged.
void TResourceLoader::Load(const std::string& URL, const std::vector<THandler>& Handlers, bool Ordered) {
    struct TDone {
        TResourceLoader* Self;
        bool Ordered;
        ~TDone() {
            {
                std::lock_guard Lock(Self->FItemsCS);
                --Self->FInHand;
                if (Ordered) Self->FOrderedInHand = false;
            }
            Self->FOrderChanged.notify_all();
        }
    } Done{this, Ordered};
    // A URL another thread is loading is dropped, not waited for; a handler answering true claims
    // the URL; otherwise IndexOf loads it.
    if (FLibrary->IsLoadingResource(URL)) return;
    for (const auto& Handler : Handlers)
        if (Handler(URL)) return;
    FLibrary->IndexOf(URL);
}

// --- TResourceLoaderThreads -----------------------------------------------------------------

namespace {
std::uint64_t SteadyMicroseconds() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

TResourceLoaderThreads::TResourceLoaderThreads(TResourceLoader* Loader)
    : TGObject(Loader), FLoader(Loader), FClock(SteadyMicroseconds) {}

TResourceLoaderThreads::~TResourceLoaderThreads() {
    {
        std::lock_guard Lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    // A thread may be waiting for work it handed to the main thread: that work runs here, or
    // the thread would never come back.
    if (IsMainThread())
        while (IsBusy() || MainThreadWorkPending()) {
            ProcessMainThreadQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    for (auto& Thread : FThreads)
        Thread.join();
}

std::uint32_t TResourceLoaderThreads::GetMainThreadTime() const {
    std::lock_guard Lock(FLock);
    return std::uint32_t(FMainThreadTime / 1000);
}

std::uint32_t TResourceLoaderThreads::GetAuxiliaryThreadsTime() const {
    std::lock_guard Lock(FLock);
    return std::uint32_t(FAuxiliaryThreadsTime / 1000);
}

bool TResourceLoaderThreads::IsBusy() const {
    std::lock_guard Lock(FLock);
    return FBusy > 0;
}

// Lets the calling thread take one entry under the same suspension and may-load state as the
// loader threads; a failing entry counts as taken.
bool TResourceLoaderThreads::TakeEntryHere() {
    {
        std::lock_guard Lock(FLock);
        if (FSuspended || !FCanLoadNow) return false;
    }
    // As on a loader thread, a failing entry is reported and loading goes on.
    try {
        return FLoader->TryNext();
    } catch (const std::exception& E) {
        ODSF("Resource loader: %s", E.what());
        return true;
    }
}

void TResourceLoaderThreads::Add() {
    FThreads.emplace_back([this] { Run(); });
}

// Called with FLock held. With FShare 0.5, 30 ms of main-thread time and 20 ms of loader time give
// 20 < 25, so one more entry is allowed; at 30 ms of loader time, 30 < 30 fails.
bool TResourceLoaderThreads::MayTakeEntry() const {
    if (FSuspended || !FCanLoadNow || FLoader->GetCount() == 0) return false;
    const std::uint64_t Total = FMainThreadTime + FAuxiliaryThreadsTime;
    return Total == 0 || double(FAuxiliaryThreadsTime) < double(FShare) * double(Total);
}

// FLock is held except around Next; FBusy counts the threads inside an entry, for IsBusy and the
// destructor.
void TResourceLoaderThreads::Run() {
    std::unique_lock Lock(FLock);
    for (;;) {
        FWake.wait(Lock, [this] { return FStop || MayTakeEntry(); });
        if (FStop) return;
        ++FBusy;
        Lock.unlock();
        const std::uint64_t Start = FClock();
        // A loader thread must survive whatever one URL does.
        try {
            FLoader->Next();
        } catch (const std::exception& E) {
            ODSF("Resource loader: %s", E.what());
        }
        const std::uint64_t Elapsed = FClock() - Start;
        Lock.lock();
        FAuxiliaryThreadsTime += Elapsed;
        --FBusy;
    }
}

// Called once per frame with the frame's Interval in seconds and the share of it that loading may
// use; with loader threads it only records the time and wakes them.
void TResourceLoaderThreads::Execute(float Interval, float AverageThreadsTime) {
    if (FLoader->GetCount() == 0) return;
    if (FThreads.empty() && [this] {
            std::lock_guard Lock(FLock);
            return FSuspended;
        }())
        return;
    // FCanLoad is asked outside FLock; its answer is kept in FCanLoadNow for MayTakeEntry and
    // TakeEntryHere.
    const bool CanLoad = !FCanLoad || FCanLoad();
    {
        std::lock_guard Lock(FLock);
        FCanLoadNow = CanLoad;
        if (!CanLoad) return;
        FMainThreadTime += std::uint64_t(std::llround(double(Interval) * 1e6));
        FShare = AverageThreadsTime;
    }
    if (!FThreads.empty()) {
        FWake.notify_all();
        return;
    }
    // No loader threads: this thread takes its share of the frame itself.
    const std::uint64_t Start = FClock();
    // Interval 0.02 with a share of 0.25 gives a 5000 microsecond budget; the do-while still runs
    // one entry, so a long load can overrun it.
    const auto Budget = std::uint64_t(std::llround(double(Interval) * double(AverageThreadsTime) * 1e6));
    do {
        try {
            FLoader->Next();
        } catch (const std::exception& E) {
            ODSF("Resource loader: %s", E.what());
        }
    } while (FLoader->GetCount() > 0 && FClock() - Start < Budget);
    std::lock_guard Lock(FLock);
    FAuxiliaryThreadsTime += FClock() - Start;
}

void TResourceLoaderThreads::ClearTimes() {
    std::lock_guard Lock(FLock);
    FMainThreadTime = 0;
    FAuxiliaryThreadsTime = 0;
}

// A suspended loader takes no new entries, but entries already in hand finish; waking the threads
// lets a resumed loader start at once.
void TResourceLoaderThreads::SetState(bool Suspended) {
    {
        std::lock_guard Lock(FLock);
        FSuspended = Suspended;
    }
    FWake.notify_all();
}

TResourceLibrary* FindGameResourceLibrary() {
    return App ? dynamic_cast<TResourceLibrary*>(App->GetResourceLibrary()) : nullptr;
}

TResourceLoader* FindGameResourceLoader() {
    TResourceLibrary* Library = FindGameResourceLibrary();
    return Library ? &Library->GetResourceLoader() : nullptr;
}
