#pragma once
// Resources: every asset of the game is an object named by a URL, created from a file the
// first time it is asked for and shared by everyone who asks for the same URL afterwards.
//
// A URL is a relative, "\"-separated path whose extension selects the resource class
// ("Logos\HarbourLogo.ani"); URLs compare ignoring case. The class decides the folder of the
// data the file lives in (gfx, win, fnt, cfg, sfx, loc).

#include "UGObject.h"
#include "UGXMLNode.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TGResourceLibrary;
class TGStream;

// A resource failed to load; the message is that of the cause.
class TGResourceException : public Exception {
public:
    using Exception::Exception;
};

class TGResource : public TGClonableObject {
    TG_CLONABLE_CLASS(TGResource, TGClonableObject)
    explicit TGResource(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
    // Releases every resource this one refers to.
    ~TGResource() override;

    const std::string& GetURL() const { return FURL; }
    // Normalises the URL; a change fires NotifyRename.
    void SetURL(std::string_view AURL);

    // How many resource fields refer to this resource. It only counts: nothing is freed when it
    // drops to 0 (the library decides, see RemoveByURL). Atomic, because resources loading on
    // different loader threads count the same shared resource (their font, their picture).
    int GetRefCount() const { return FRefCount.load(std::memory_order_acquire); }
    void AddRef() { FRefCount.fetch_add(1, std::memory_order_acq_rel); }
    // Decrements, but never below 0.
    void Release() {
        int Count = FRefCount.load(std::memory_order_acquire);
        while (Count > 0 && !FRefCount.compare_exchange_weak(Count, Count - 1, std::memory_order_acq_rel))
            ;
    }

    // Stores Resource in Field, a member of this object that refers to another resource: the
    // old value is released, the new one counted, and the field is cleared when the resource
    // it holds is destroyed. Every field that refers to resources must be set through here.
    // The holder's fields belong to the thread that loads or uses the holder; the resource
    // referred to may be shared with other threads (its count and its destroy subscription are
    // safe across threads, see TGObject).
    template <typename T> void SetResource(T*& Field, T* Resource) {
        static_assert(std::is_base_of_v<TGResource, T>);
        SetReference(
            &Field, [&Field] { return static_cast<TGResource*>(Field); },
            [&Field](TGResource* Value) { Field = static_cast<T*>(Value); }, Resource);
    }
    bool HasReferenceTo(const TGResource* Resource) const;
    // A referenced resource is going: every field that holds it is cleared.
    void OnDestroyResource(TGObject* Sender);

    // Content changed / URL changed. (Destruction: NotifyDestroy of every object.)
    void NotifyChange() { Notify(&TGResource::NotifyChange); }
    void NotifyRename() { Notify(&TGResource::NotifyRename); }

    // Document form. The base raises "Not implemented for class %s".
    virtual void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML);
    virtual TGPtr<TGXMLNode> SaveToXML() const;
    // Stream form: by default the stream is an XML document read through LoadFromXML;
    // resources whose files are not XML override these.
    virtual void LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources);
    virtual void SaveToStream(TGStream& Stream) const;
    // Per-resource attributes from the depository's "Attributes.xml"; the base reads none.
    virtual void ImportAttributes(const TGXMLNode& Attributes) { (void)Attributes; }
    virtual int GetIconIndex() const { return 0; }

    // Copies the URL when it is not empty; descendants add their content.
    void AssignTo(TGObject* Dest) const override;

    // Helpers for documents: a reference attribute ("FontURL") names another resource.
    // Null when the attribute is absent or empty, else the library's resource for that URL.
    static TGResource* XMLResource(TGResourceLibrary* Resources, const TGXMLNode& XML,
                                   std::string_view AttrName);
    static std::string SafeGetURL(const TGResource* Resource) {
        return Resource ? Resource->FURL : std::string();
    }
    static TGResource* SafeGetResource(TGResourceLibrary* Resources, std::string_view URL);

private:
    struct TReference {
        const void* Address;
        std::function<TGResource*()> Read;
        std::function<void(TGResource*)> Write;
    };
    void SetReference(const void* Address, std::function<TGResource*()> Read,
                      std::function<void(TGResource*)> Write, TGResource* Resource);
    bool StillReferences(const TGResource* Resource) const;

    std::string FURL;
    std::vector<TReference> FReferences;
    std::atomic<int> FRefCount{0};
};

// --- The class registry: extension -> resource class ------------------------------------------

struct TGResourceClass {
    std::string ClassName;
    std::string Folder; // the data folder of its files: "gfx", "win", ...
    std::function<TGResource*(TGObject* AOwner)> Create;
};

// Registers a class for each of its extensions (with the dot, ".win"). An extension that
// another class already owns raises "Resource class %s can not register extension %s".
void RegisterResource(const std::string& ClassName, const std::string& Folder,
                      const std::vector<std::string>& Extensions,
                      std::function<TGResource*(TGObject* AOwner)> Create);
template <typename T>
void RegisterResource(const std::string& Folder, const std::vector<std::string>& Extensions) {
    RegisterResource(T::StaticClassName(), Folder, Extensions,
                     [](TGObject* AOwner) -> TGResource* { return new T(AOwner); });
}
void UnregisterAllResources();
// The class registered for the URL's extension, or null.
const TGResourceClass* ResourceClass(std::string_view URL);
bool ValidateURL(std::string_view URL);

// The file of a URL inside the data: the class's folder, "\", the URL. An empty URL raises
// "Invalid URL"; a URL without a class or folder raises "Invalid resource URL \"%s\"".
std::string URLToFileName(std::string_view URL);
// The reverse: drops a leading separator and the first folder.
std::string ResourceFileNameToURL(std::string_view FileName);

// Creates a resource of Class from a stream: owner, URL, attributes, then LoadFromStream.
TGResource* CreateResourceFromStream(const TGResourceClass& Class, TGResourceLibrary* Owner,
                                     std::string_view URL, TGStream& Stream, const TGXMLNode* Attributes);
