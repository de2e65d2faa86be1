#pragma once
// The resource library owns every loaded resource and finds or loads resources by URL from its
// depositories: the current language's data first, then the common data. A file that exists but
// fails to load is replaced by an empty resource of its class (a stub), so a broken asset shows
// as empty instead of stopping the game.

#include "UGResource.h"
#include "UGStream.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TGFileSystem;
class TGResourceLibrary;

enum TGResourceDepositoryType { rdtIntellectual = 0, rdtCommon = 1, rdtCurrent = 2 };

// The depository's "Attributes.xml": per-resource attributes handed to ImportAttributes.
class TGAttributeTable : public TGObject {
    TG_CLASS(TGAttributeTable, TGObject)
    explicit TGAttributeTable(TGObject* AOwner) : TGObject(AOwner) {}
    // A missing file gives an empty table.
    void Load(std::string_view FileName, TGFileSystem& FileSystem);
    // The attribute element of the resource named URL (ignoring case), or null.
    const TGXMLNode* Retrieve(std::string_view URL) const;

private:
    TGXMLNode FXML;
};

// A store of resource files: a file system with its attribute table. Creating one loads the
// store's "Dictionary.csv" into the language dictionary.
class TGResourceDepository : public TGObject {
    TG_CLASS(TGResourceDepository, TGObject)
    // The file system becomes the library's (its owner).
    TGResourceDepository(TGResourceLibrary* Library, TGFileSystem* FileSystem);

    TGFileSystem* GetFileSystem() const { return FFileSystem; }
    TGResourceLibrary* GetLibrary() const { return FLibrary; }
    const TGAttributeTable& GetAttributeTable() const { return *FAttributeTable; }
    // Whether the store holds the file of URL.
    bool HasResource(std::string_view URL) const;
    // Loads URL into a new resource owned by the library (not yet in its list). Every failure
    // raises TGResourceException with the cause's message.
    virtual TGResource* LoadResource(std::string_view URL);
    std::unique_ptr<TGStream> OpenResourceFile(std::string_view URL, TGFileMode Mode);

private:
    TGResourceLibrary* FLibrary;
    TGFileSystem* FFileSystem;
    TGAttributeTable* FAttributeTable;
};

class TGResourceLibrary : public TGObject {
    TG_CLASS(TGResourceLibrary, TGObject)
    explicit TGResourceLibrary(TGObject* AOwner = nullptr);
    ~TGResourceLibrary() override;

    // Creates the depository of type Depo over FileSystem (which the library then owns),
    // replacing an earlier one of that type.
    void Load(TGFileSystem* FileSystem, TGResourceDepositoryType Depo);
    TGResourceDepository* GetCommonDepository() const { return FCommonDepository; }
    TGResourceDepository* GetCurrentDepository() const { return FCurrentDepository; }
    // The common depository's file system, or null.
    TGFileSystem* GetFileSystem() const;

    // The index of URL, loading the resource on first request; -1 when no depository holds
    // its file or no class is registered for it.
    virtual int IndexOf(std::string_view URL);
    // The resource of URL, loaded on first request; null or "Resource \"%s\" not found".
    virtual TGResource* GetResourceEx(std::string_view URL, bool RaiseIfMissing);
    TGResource* GetResource(std::string_view URL) { return GetResourceEx(URL, true); }
    // Typed access; a resource of another class raises "Resource \"%s\" is not a %s".
    template <typename T> T* Get(std::string_view URL) {
        TGResource* Resource = GetResource(URL);
        auto* Typed = dynamic_cast<T*>(Resource);
        if (!Typed)
            throw Error(
                Format("Resource \"%s\" is not a %s", Resource->GetURL().c_str(), T::StaticClassName()));
        return Typed;
    }
    virtual bool IsLoaded(std::string_view URL);

    virtual int GetCount();
    virtual TGResource* GetItem(int Index);
    // Adds a resource (the library does not take ownership here); raises "Invalid resource"
    // or "Resource \"%s\" is duplicated".
    virtual void Add(TGResource* Resource);
    // Takes the resource out of the list without freeing it.
    virtual void Extract(TGResource* Resource);
    // Frees every resource, then empties the list.
    virtual void Clear();
    // A new, empty resource of URL's class owned by the library, added when asked.
    TGResource* CreateResource(std::string_view URL, bool AddToLibrary);

    // Told when a resource fails to load and is replaced by a stub: (URL, message).
    using TErrorCallback = std::function<void(const std::string& URL, const std::string& Message)>;
    void SetErrorCallback(TErrorCallback Callback) { FErrorCallback = std::move(Callback); }

    void OnRenameResource(TGObject* Sender);
    void OnDestroyItem(TGObject* Sender);

protected:
    // Creates the depository object; the application installs its own class here.
    virtual TGResourceDepository* CreateDepository(TGFileSystem* FileSystem);
    // The position of URL (normalised, lower-case key) in the sorted list, or where it belongs.
    std::pair<std::size_t, bool> Find(std::string_view Key) const;
    static std::string KeyOf(std::string_view URL);
    // The depository that holds URL's file, current before common; null when none does.
    TGResourceDepository* ChooseDepository(std::string_view URL) const;
    // Loads URL from Depository; a failure gives a stub and tells the error callback.
    TGResource* LoadWithStub(TGResourceDepository& Depository, const std::string& URL);
    // Adds without the locking that descendants wrap around Add.
    int InsertItem(TGResource* Resource);
    void RemoveItem(std::size_t Index);

    struct TItem {
        std::string Key; // lower-case normalised URL
        TGResource* Resource;
    };
    std::vector<TItem> FItems;

private:
    TGResourceDepository* FCommonDepository = nullptr;
    TGResourceDepository* FCurrentDepository = nullptr;
    TErrorCallback FErrorCallback;
    // URLs being loaded by this library, to catch a resource that asks for itself.
    std::vector<std::string> FLoading;
};
