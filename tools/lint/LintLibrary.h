#pragma once
// The resource library of gloamwick-tool lint: the engine's own library, which loads every
// resource as the game does, except that a reference to a resource the data lacks is reported
// (as the data error "Resource \"URL\" not found", at the document and line that name it) and
// answered with an empty resource of its class, so that the document loads on and every missing
// reference in it is named. It remembers which resources the documents refer to.

#include "UGResourceLibrary.h"

#include <set>
#include <string>
#include <string_view>

class TLintLibrary : public TGResourceLibrary {
    TG_CLASS(TLintLibrary, TGResourceLibrary)
    explicit TLintLibrary(TGObject* AOwner = nullptr) : TGResourceLibrary(AOwner) {}

    TGResource* GetResourceEx(std::string_view URL, bool RaiseIfMissing) override;

    // Loads URL as a document of its own (not a reference), as the game asks for it; a failure is
    // reported as a data error and leaves a stub, as in the game.
    TGResource* LoadDocument(std::string_view URL);
    // Whether a document or script referred to URL (letter case and slashes ignored).
    bool IsReferenced(std::string_view URL) const;
    // Counts URL as referred to (by a document the library does not load, such as a location).
    void NoteReference(std::string_view URL);
    // Whether the data holds the file of URL.
    bool Exists(std::string_view URL) const { return ChooseDepository(URL) != nullptr; }

private:
    std::set<std::string> FReferenced;
    std::set<std::string> FMissing; // keys of the stubs that stand in for missing resources
    bool FOwnRequest = false;
};
