/*
 * Implements the resource base class and a registry that maps file extensions to resource classes.
 * A resource tracks its fields that point to other resources. Each field is identified by its
 * address and accessed through Read and Write callbacks. Every assignment through SetReference
 * adjusts AddRef/Release counts and destroy subscriptions, so a field is cleared when its target
 * is destroyed. The stream load and save wrap the XML ones. The mutex-guarded registry gives each
 * extension a class name, a folder and a factory, which URLToFileName and CreateResourceFromStream
 * use.
 */
#include "UGResource.h"

#include "UGResourceLibrary.h"
#include "UGStream.h"
#include "UGUtils.h"

#include <algorithm>
#include <map>
#include <mutex>

// --- TGResource -----------------------------------------------------------------------------

TGResource::~TGResource() {
    // Each field releases its own hold, so a resource held by two fields is released twice,
    // matching the two AddRef calls SetReference made.
    for (const auto& Reference : FReferences)
        if (TGResource* Held = Reference.Read()) {
            Held->Release();
            UnSubscribe(Held);
        }
    FReferences.clear();
}

void TGResource::SetURL(std::string_view AURL) {
    std::string Normal = FixURLSlashes(AURL);
    // The comparison happens after slashes are normalised, so a URL that differs only in
    // separators is not a rename and sends no notification.
    if (Normal == FURL) return;
    FURL = std::move(Normal);
    NotifyRename();
}

bool TGResource::HasReferenceTo(const TGResource* Resource) const {
    // A null resource is never reported, even when some field is empty.
    return Resource && StillReferences(Resource);
}

bool TGResource::StillReferences(const TGResource* Resource) const {
    return std::any_of(FReferences.begin(), FReferences.end(),
                       [Resource](const TReference& Reference) { return Reference.Read() == Resource; });
}

void TGResource::SetReference(const void* Address, std::function<TGResource*()> Read,
                              std::function<void(TGResource*)> Write, TGResource* Resource) {
    // A field is found by its address; its Read and Write are stored only the first time that
    // address is seen, and later calls reuse the stored ones.
    auto Found = std::find_if(FReferences.begin(), FReferences.end(), [Address](const TReference& Reference) {
        return Reference.Address == Address;
    });
    if (Found == FReferences.end()) {
        FReferences.push_back({Address, std::move(Read), std::move(Write)});
        Found = FReferences.end() - 1;
    }
    TGResource* Old = Found->Read();
    // Setting a field to what it already holds changes no count and no subscription.
    if (Old == Resource) return;
    // The field is written before StillReferences checks the old value, so the field just changed
    // no longer counts as holding it.
    Found->Write(Resource);
    if (Old) {
        Old->Release();
        // Another field may still hold the old resource; it keeps its destroy subscription.
        if (!StillReferences(Old)) UnSubscribe(Old);
    }
    if (Resource) {
        Resource->AddRef();
        // This subscription is what lets OnDestroyResource clear the field when the target is
        // destroyed.
        Subscribe(Resource, &TGObject::NotifyDestroy, this, &TGResource::OnDestroyResource);
    }
}

void TGResource::OnDestroyResource(TGObject* Sender) {
    // Every field that holds the resource is cleared, not only the first.
    for (const auto& Reference : FReferences)
        if (Reference.Read() == Sender) Reference.Write(nullptr);
    // Once all fields are cleared, this resource needs no further notices from Sender.
    UnSubscribe(Sender);
}

void TGResource::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    (void)Resources;
    (void)XML;
    // The base class has no XML form, so loading a plain TGResource through LoadFromStream raises
    // here.
    NotImplementedError();
}

TGPtr<TGXMLNode> TGResource::SaveToXML() const {
    NotImplementedError();
}

void TGResource::LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) {
    TGXMLNode XML;
    // The whole stream is parsed as XML, with the URL passed along, before LoadFromXML resolves
    // its contents against Resources.
    XML.LoadFromStream(Stream, FURL);
    LoadFromXML(Resources, XML);
}

void TGResource::SaveToStream(TGStream& Stream) const {
    SaveToXML()->SaveToStream(Stream);
}

void TGResource::AssignTo(TGObject* Dest) const {
    auto* Target = dynamic_cast<TGResource*>(Dest);
    if (!Target) TGObject::AssignTo(Dest);
    if (!FURL.empty()) Target->SetURL(FURL);
}

TGResource* TGResource::XMLResource(TGResourceLibrary* Resources, const TGXMLNode& XML,
                                    std::string_view AttrName) {
    // A missing or empty attribute gives null without asking the library.
    const std::string URL = XML.GetStrAttrDef(AttrName, "");
    return URL.empty() ? nullptr : SafeGetResource(Resources, URL);
}

TGResource* TGResource::SafeGetResource(TGResourceLibrary* Resources, std::string_view URL) {
    // Gives null when there is no library or no URL; otherwise it returns whatever the library's
    // GetResource answers.
    if (!Resources || URL.empty()) return nullptr;
    return Resources->GetResource(URL);
}

// --- The class registry ---------------------------------------------------------------------

namespace {

// Classes register at start-up, but loader threads look them up while they run.
struct TRegistry {
    std::mutex Lock;
    std::map<std::string, TGResourceClass> ByExtension; // lower-case extension with its dot
};

TRegistry& Registry() {
    static TRegistry Instance;
    return Instance;
}

std::string ExtensionOf(std::string_view URL) {
    // The last dot counts only when no separator follows it: "Pics\Hero.PNG" gives ".png",
    // "my.dir/file" gives none, and "a.b.tar" gives ".tar".
    const auto Dot = URL.find_last_of(".\\/");
    if (Dot == std::string_view::npos || URL[Dot] != '.') return {};
    return LowerAscii(URL.substr(Dot));
}

} // namespace

void RegisterResource(const std::string& ClassName, const std::string& Folder,
                      const std::vector<std::string>& Extensions,
                      std::function<TGResource*(TGObject* AOwner)> Create) {
    auto& R = Registry();
    std::lock_guard Guard(R.Lock);
    // Every extension is checked before any is stored, so a conflict leaves the registry
    // unchanged; the same class registering again just replaces its entries.
    for (const auto& Extension : Extensions) {
        const auto Found = R.ByExtension.find(LowerAscii(Extension));
        if (Found != R.ByExtension.end() && Found->second.ClassName != ClassName)
            throw Error(Format("Resource class %s can not register extension %s", ClassName.c_str(),
                               Extension.c_str()));
    }
    for (const auto& Extension : Extensions)
        R.ByExtension[LowerAscii(Extension)] = {ClassName, Folder, Create};
}

void UnregisterAllResources() {
    auto& R = Registry();
    std::lock_guard Guard(R.Lock);
    // This invalidates the pointers ResourceClass handed out, which the comment in ResourceClass
    // relies on happening only at shut-down.
    R.ByExtension.clear();
}

const TGResourceClass* ResourceClass(std::string_view URL) {
    const std::string Extension = ExtensionOf(URL);
    // A URL without an extension is rejected before the lock is taken.
    if (Extension.empty()) return nullptr;
    auto& R = Registry();
    std::lock_guard Guard(R.Lock);
    const auto Found = R.ByExtension.find(Extension);
    // Entries are never erased while the program runs (only at shut-down), so the pointer
    // stays valid after the lock is left.
    return Found == R.ByExtension.end() ? nullptr : &Found->second;
}

bool ValidateURL(std::string_view URL) {
    return ResourceClass(URL) != nullptr;
}

std::string URLToFileName(std::string_view URL) {
    if (URL.empty()) throw Error("Invalid URL");
    const std::string Normal = FixURLSlashes(URL);
    const TGResourceClass* Class = ResourceClass(Normal);
    // An unknown extension and a class registered without a folder are both refused.
    if (!Class || Class->Folder.empty()) throw Error(Format("Invalid resource URL \"%s\"", Normal.c_str()));
    // The class folder is joined with a backslash, and the URL keeps the separators FixURLSlashes
    // gave it.
    return Class->Folder + "\\" + Normal;
}

std::string ResourceFileNameToURL(std::string_view FileName) {
    std::string_view Name = FileName;
    // One leading separator is dropped, then the first component is taken as the class folder and
    // removed: "\Textures\Pics\a.png" becomes "Pics\a.png" passed through FixURLSlashes. A name
    // without any separator is returned unnormalised.
    if (!Name.empty() && (Name[0] == '\\' || Name[0] == '/')) Name.remove_prefix(1);
    const auto Separator = Name.find_first_of("\\/");
    return Separator == std::string_view::npos ? std::string(Name)
                                               : FixURLSlashes(Name.substr(Separator + 1));
}

TGResource* CreateResourceFromStream(const TGResourceClass& Class, TGResourceLibrary* Owner,
                                     std::string_view URL, TGStream& Stream, const TGXMLNode* Attributes) {
    // Joins the library only when loaded: a failed load leaves nothing behind in it.
    TGPtr<TGResource> Resource(Class.Create(nullptr));
    // The URL and attributes are set before loading, so they are already in place while
    // LoadFromStream runs.
    Resource->SetURL(URL);
    if (Attributes) Resource->ImportAttributes(*Attributes);
    Resource->LoadFromStream(Stream, Owner);
    // The owner is set only after a successful load, so if loading raises, the library never
    // becomes the resource's owner; release then hands the pointer to the caller.
    Resource->SetOwner(Owner);
    return Resource.release();
}
