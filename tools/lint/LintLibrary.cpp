/*
 * Every request counts as a reference except the one LoadDocument flags; a missing resource whose
 * class ResourceClass finds is reported on each request but stubbed only once, then the base
 * library answers.
 */
#include "LintLibrary.h"

#include "UGError.h"
#include "UGUtils.h"

#include <utility>

TGResource* TLintLibrary::GetResourceEx(std::string_view URL, bool RaiseIfMissing) {
    // Clears the flag, so only the very next request is exempt.
    const bool Reference = !std::exchange(FOwnRequest, false);
    const std::string Key = KeyOf(URL);
    if (Reference && !URL.empty()) FReferenced.insert(Key);
    const bool Missing = !URL.empty() && ResourceClass(Key) && (FMissing.contains(Key) || !Exists(URL));
    if (!Missing) return TGResourceLibrary::GetResourceEx(URL, RaiseIfMissing);
    ReportDataError(Format("Resource \"%s\" not found", FixURLSlashes(URL).c_str()));
    if (FMissing.insert(Key).second) CreateResource(URL, true);
    return TGResourceLibrary::GetResourceEx(URL, RaiseIfMissing);
}

TGResource* TLintLibrary::LoadDocument(std::string_view URL) {
    FOwnRequest = true;
    return GetResourceEx(URL, true);
}

bool TLintLibrary::IsReferenced(std::string_view URL) const {
    return FReferenced.contains(KeyOf(URL));
}

void TLintLibrary::NoteReference(std::string_view URL) {
    if (!URL.empty()) FReferenced.insert(KeyOf(URL));
}
