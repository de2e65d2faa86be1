#pragma once
// What the fuzz targets share: failing loudly on a broken invariant, and reading a saved form back.

#include "UGError.h"
#include "UGXMLNode.h"

#include <cstdlib>

// A broken invariant is a finding: abort, so that libFuzzer keeps the input.
inline void Check(bool Condition) {
    if (!Condition) std::abort();
}

// The saved form read back as a document; null when its texts hold what no document can carry.
inline TGPtr<TGXMLNode> Reparse(const TGXMLNode& Saved) {
    TGPtr<TGXMLNode> Node(new TGXMLNode());
    try {
        Node->LoadFromString(Saved.SaveToString());
    } catch (const EXMLError&) {
        return nullptr;
    }
    return Node;
}
