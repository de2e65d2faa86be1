#pragma once
// For fuzz targets that read archives: mutated bytes would mostly stop at a page's check value;
// recomputing the checks lets mutations reach the directory, page maps and content behind them.

#include "UGSFS.h"
#include "UGSFSFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Recomputes every page's check value and the header's (assuming no stub) in place.
inline void FixSFSChecks(std::string& Bytes) {
    auto* P = reinterpret_cast<std::uint8_t*>(Bytes.data());
    const std::size_t Header = SFSPartHeaderSize;
    if (Bytes.size() < Header + SFSArchiveHeaderSize) return;
    const std::uint32_t PageSize = GetLE32(P + Header + 16);
    if (PageSize < static_cast<std::uint32_t>(SFSMinimalPageSize) || PageSize > 1024 * 1024) return;
    const std::uint32_t DataSize = PageSize - static_cast<std::uint32_t>(SFSPageHeaderSize);
    for (std::size_t Page = Header + PageSize; Page + PageSize <= Bytes.size(); Page += PageSize) {
        const std::size_t Checked = P[Page + 8] == ptDirectory
                                        ? DataSize / SFSDirectoryElementSize * SFSDirectoryElementSize
                                        : DataSize;
        P[Page + 10] = ctXor;
        PutLE32(P + Page + 4, SFSXorCheck(P + Page + SFSPageHeaderSize, Checked));
    }
    PutLE32(P + Header + 8, SFSArchiveHeaderCheck(P + Header));
}
