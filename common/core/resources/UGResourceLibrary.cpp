/*
 * Resources are found or loaded by URL into a list kept sorted by a lower-case normalised key and
 * searched by binary search in Find. A request that misses picks the current depository, then the
 * common one, whichever holds the file, and loads through it. Depositories wrap a file system:
 * they load its dictionary and attribute table when created, and turn every load failure into
 * TGResourceException. LoadWithStub turns that exception into an empty stub. The library
 * subscribes to each listed resource's rename and destroy notifications, so the list stays sorted
 * and never keeps a freed resource; FLoading catches a resource that asks for itself.
 */
#include "UGResourceLibrary.h"

#include "UGFileSystem.h"
#include "UGLangDictionary.h"
#include "UGUtils.h"

#include <algorithm>

// --- TGAttributeTable -----------------------------------------------------------------------

void TGAttributeTable::Load(std::string_view FileName, TGFileSystem& FileSystem) {
    // Cleared first, so a reload that finds no file leaves an empty table rather than the previous
    // one.
    FXML.Clear();
    if (!FileSystem.FileExists(FileName)) return;
    auto Stream = FileSystem.CreateStream(FileName, fmOpenRead);
    FXML.LoadFromStream(*Stream, FileName);
}

const TGXMLNode* TGAttributeTable::Retrieve(std::string_view URL) const {
    const std::string Normal = FixURLSlashes(URL);
    // Only the first Resource element with a matching URL decides: its first non-empty child group
    // gives its first item, and a match without one gives null without looking at later elements.
    for (const TGXMLNode* Resource : FXML.GetChilds("Resource")) {
        if (!SameURL(FixURLSlashes(Resource->GetStrAttrDef("URL", "")), Normal)) continue;
        for (int I = 0; I < Resource->GetChildsCount(); ++I)
            if (Resource->GetIndexedChilds(I).GetCount() > 0) return Resource->GetIndexedChilds(I).GetItem(0);
        return nullptr;
    }
    return nullptr;
}

// --- TGResourceDepository -------------------------------------------------------------------

TGResourceDepository::TGResourceDepository(TGResourceLibrary* Library, TGFileSystem* FileSystem)
    : TGObject(Library), FLibrary(Library), FFileSystem(FileSystem),
      FAttributeTable(new TGAttributeTable(this)) {
    // Handing the file system to the library as owner ties its lifetime to the library, not to
    // this depository.
    FileSystem->SetOwner(Library);
    if (FileSystem->FileExists("Dictionary.csv")) {
        auto Stream = FileSystem->CreateStream("Dictionary.csv", fmOpenRead);
        LangDictionary().Load(*Stream);
    }
    FAttributeTable->Load("Attributes.xml", *FileSystem);
}

bool TGResourceDepository::HasResource(std::string_view URL) const {
    return FFileSystem->FileExists(URLToFileName(URL));
}

std::unique_ptr<TGStream> TGResourceDepository::OpenResourceFile(std::string_view URL, TGFileMode Mode) {
    return FFileSystem->CreateStream(URLToFileName(URL), Mode);
}

TGResource* TGResourceDepository::LoadResource(std::string_view URL) {
    // Normalised once, so the class lookup, the file name and the new resource's URL all use the
    // same spelling.
    const std::string Normal = FixURLSlashes(URL);
    try {
        const TGResourceClass* Class = ResourceClass(Normal);
        if (!Class) throw TGResourceException("Cannot determine resource class by its URL");
        auto Stream = OpenResourceFile(Normal, fmOpenRead);
        return CreateResourceFromStream(*Class, FLibrary, Normal, *Stream, FAttributeTable->Retrieve(Normal));
    } catch (const TGResourceException&) {
        throw;
    } catch (const Exception& E) {
        throw TGResourceException(E.Message());
    } catch (const std::exception& E) {
        throw TGResourceException(E.what());
    }
}

// --- TGResourceLibrary ----------------------------------------------------------------------

TGResourceLibrary::TGResourceLibrary(TGObject* AOwner) : TGObject(AOwner) {}

TGResourceLibrary::~TGResourceLibrary() {
    // Qualified, because during destruction a descendant's Clear must not run.
    TGResourceLibrary::Clear();
}

// Only ASCII A-Z are lowered and other bytes stay as they are: "Logos\HarbourLogo.ANI" and
// "logos\harbourlogo.ani" give the same key.
std::string TGResourceLibrary::KeyOf(std::string_view URL) {
    std::string Key = FixURLSlashes(URL);
    for (char& C : Key)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Key;
}

std::pair<std::size_t, bool> TGResourceLibrary::Find(std::string_view Key) const {
    // Binary search over the sorted keys: with keys "a.win" and "c.win", key "b.win" gives (1,
    // false), the place where it would be inserted.
    const auto At = std::lower_bound(FItems.begin(), FItems.end(), Key,
                                     [](const TItem& Item, std::string_view K) { return Item.Key < K; });
    return {std::size_t(At - FItems.begin()), At != FItems.end() && At->Key == Key};
}

void TGResourceLibrary::Load(TGFileSystem* FileSystem, TGResourceDepositoryType Depo) {
    // Any type other than rdtCurrent, rdtIntellectual included, fills the common slot.
    TGResourceDepository*& Slot = Depo == rdtCurrent ? FCurrentDepository : FCommonDepository;
    Free(Slot);
    // Nulled before the new depository is built, so a constructor that throws leaves an empty slot
    // rather than a freed pointer.
    Slot = nullptr;
    Slot = CreateDepository(FileSystem);
}

TGResourceDepository* TGResourceLibrary::CreateDepository(TGFileSystem* FileSystem) {
    return new TGResourceDepository(this, FileSystem);
}

TGFileSystem* TGResourceLibrary::GetFileSystem() const {
    return FCommonDepository ? FCommonDepository->GetFileSystem() : nullptr;
}

TGResourceDepository* TGResourceLibrary::ChooseDepository(std::string_view URL) const {
    for (TGResourceDepository* Depository : {FCurrentDepository, FCommonDepository})
        if (Depository && Depository->HasResource(URL)) return Depository;
    return nullptr;
}

TGResource* TGResourceLibrary::LoadWithStub(TGResourceDepository& Depository, const std::string& URL) {
    // Faults found while the document is read name its file and the line read last.
    TGDataDocumentScope Document(URLToFileName(URL));
    try {
        return Depository.LoadResource(URL);
    } catch (const std::exception& E) {
        const std::string Message = E.what();
        ReportDataError(Format("Creating stub for \"%s\" due to error \"%s\"", URL.c_str(), Message.c_str()));
        // The stub is not listed here; IndexOf inserts it exactly as it would a loaded resource.
        TGResource* Stub = CreateResource(URL, false);
        if (FErrorCallback) FErrorCallback(URL, Message);
        return Stub;
    }
}

int TGResourceLibrary::IndexOf(std::string_view URL) {
    const std::string Key = KeyOf(URL);
    if (const auto [At, Found] = Find(Key); Found) return int(At);
    // An unregistered extension gives -1 without searching the depositories or raising.
    if (!ResourceClass(Key)) return -1;
    // A resource that asks for itself while it loads would load forever: refuse the inner
    // request, which makes the outer load fail into a stub.
    if (std::find(FLoading.begin(), FLoading.end(), Key) != FLoading.end())
        throw TGResourceException(Format("Resource \"%s\" refers to itself", FixURLSlashes(URL).c_str()));
    TGResourceDepository* Depository = ChooseDepository(URL);
    if (!Depository) return -1;
    // The key is removed on success and on every failure, so a later request tries again instead
    // of being taken for a self-reference.
    FLoading.push_back(Key);
    TGResource* Resource = nullptr;
    try {
        Resource = LoadWithStub(*Depository, FixURLSlashes(URL));
    } catch (...) {
        std::erase(FLoading, Key);
        throw;
    }
    std::erase(FLoading, Key);
    return InsertItem(Resource);
}

TGResource* TGResourceLibrary::GetResourceEx(std::string_view URL, bool RaiseIfMissing) {
    const int Index = IndexOf(URL);
    // The index is a position in the sorted list and changes whenever an item is inserted or
    // removed before it.
    if (Index >= 0) return FItems[std::size_t(Index)].Resource;
    if (RaiseIfMissing) throw Error(Format("Resource \"%s\" not found", FixURLSlashes(URL).c_str()));
    return nullptr;
}

bool TGResourceLibrary::IsLoaded(std::string_view URL) {
    return Find(KeyOf(URL)).second;
}

int TGResourceLibrary::GetCount() {
    return int(FItems.size());
}

TGResource* TGResourceLibrary::GetItem(int Index) {
    if (Index < 0 || Index >= int(FItems.size())) throw Error(Format("List index out of bounds (%d)", Index));
    return FItems[std::size_t(Index)].Resource;
}

int TGResourceLibrary::InsertItem(TGResource* Resource) {
    if (!Resource || Resource->GetURL().empty()) throw Error("Invalid resource");
    const std::string Key = KeyOf(Resource->GetURL());
    const auto [At, Found] = Find(Key);
    // Duplicates are judged by key, so two URLs that differ only in case or separators clash.
    if (Found) throw Error(Format("Resource \"%s\" is duplicated", Resource->GetURL().c_str()));
    FItems.insert(FItems.begin() + std::ptrdiff_t(At), TItem{Key, Resource});
    Subscribe(Resource, &TGResource::NotifyRename, this, &TGResourceLibrary::OnRenameResource);
    // A resource freed by someone else must not stay listed.
    Subscribe(Resource, &TGObject::NotifyDestroy, this, &TGResourceLibrary::OnDestroyItem);
    // This is the sorted position, which the caller gets back as the resource's index.
    return int(At);
}

void TGResourceLibrary::OnDestroyItem(TGObject* Sender) {
    // Searched by pointer, because the destroyed object's URL is not consulted.
    const auto Found = std::find_if(FItems.begin(), FItems.end(),
                                    [Sender](const TItem& Item) { return Item.Resource == Sender; });
    if (Found != FItems.end()) FItems.erase(Found);
    UnSubscribe(Sender);
}

void TGResourceLibrary::RemoveItem(std::size_t Index) {
    TGResource* Resource = FItems[Index].Resource;
    FItems.erase(FItems.begin() + std::ptrdiff_t(Index));
    UnSubscribe(Resource);
}

void TGResourceLibrary::Add(TGResource* Resource) {
    InsertItem(Resource);
}

void TGResourceLibrary::Extract(TGResource* Resource) {
    if (!Resource || Resource->GetURL().empty()) throw Error("Invalid resource");
    const auto [At, Found] = Find(KeyOf(Resource->GetURL()));
    // The item is removed only when it is this very object; another resource listed under the same
    // URL stays.
    if (Found && FItems[At].Resource == Resource) RemoveItem(At);
}

void TGResourceLibrary::Clear() {
    std::vector<TItem> Items;
    // Swapping first leaves the list empty while resources are freed, and each one is unsubscribed
    // before Free, so OnDestroyItem never edits the list being walked. Resources owned elsewhere
    // stay alive but are no longer listed.
    Items.swap(FItems);
    for (const TItem& Item : Items) {
        UnSubscribe(Item.Resource);
        if (Item.Resource->GetOwner() == this) Free(Item.Resource);
    }
}

TGResource* TGResourceLibrary::CreateResource(std::string_view URL, bool AddToLibrary) {
    const std::string Normal = FixURLSlashes(URL);
    // Checked before the object is created, so a duplicate leaves nothing behind.
    if (AddToLibrary && Find(KeyOf(Normal)).second)
        throw Error(Format("Resource \"%s\" is duplicated", Normal.c_str()));
    const TGResourceClass* Class = ResourceClass(Normal);
    if (!Class) throw TGResourceException("Cannot determine resource class by its URL");
    TGResource* Resource = Class->Create(this);
    // NotifyRename fired here reaches no library handler, because the subscription starts only in
    // InsertItem.
    Resource->SetURL(Normal);
    if (AddToLibrary) InsertItem(Resource);
    return Resource;
}

void TGResourceLibrary::OnRenameResource(TGObject* Sender) {
    auto* Resource = static_cast<TGResource*>(Sender);
    const auto Found = std::find_if(FItems.begin(), FItems.end(),
                                    [Resource](const TItem& Item) { return Item.Resource == Resource; });
    if (Found == FItems.end()) return;
    const std::string NewKey = KeyOf(Resource->GetURL());
    // The check comes before the erase, so when it raises, the item stays listed under its old
    // key.
    if (Find(NewKey).second)
        throw Error(Format("Renaming resource caused duplication. URL: \"%s\"", Resource->GetURL().c_str()));
    FItems.erase(Found);
    // Searched again after the erase, because removing the old item can shift the insertion
    // position by one.
    const auto [At, Exists] = Find(NewKey);
    (void)Exists;
    FItems.insert(FItems.begin() + std::ptrdiff_t(At), TItem{NewKey, Resource});
}
