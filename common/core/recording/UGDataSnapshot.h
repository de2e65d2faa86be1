#pragma once
// The copy of the per-user data folder that an input recording carries, so that a replay starts
// from the saved games the recorded run saw: an archive of the folder, zlib-compressed, as Base64
// text.

#include <cstdint>
#include <string>
#include <string_view>

// The largest unpacked archive a snapshot may expand to. The snapshot comes from a file anyone
// may hand to the player, so its decompression is bounded.
constexpr std::uint64_t DataSnapshotMaxSize = std::uint64_t(1) << 30;

// Packs every file and folder below Folder except hidden ones (names starting with ".") into an
// archive, compresses it at zlib's fastest level and answers it as Base64. A missing Folder packs
// as an empty archive. Raises ESFSError / EStreamError naming the file that could not be read.
std::string PackDataSnapshot(const std::string& Folder);

// Replaces Folder by the snapshot's contents: deletes Folder with everything in it, decodes,
// decompresses and extracts into Folder (created again). The archive passes through a temporary
// file beside Folder, which is removed on every path. Raises the generic error for bad Base64
// ("Illegal input length", "Illegal Base64 character"), "Damaged data snapshot: ..." for a broken
// zlib stream, "Data snapshot is larger than %llu bytes" beyond MaxUnpackedSize, and ESFSError
// for a damaged archive or entry names that could reach outside Folder. Nothing is ever written
// outside Folder but the temporary file.
void UnpackDataSnapshot(std::string_view Text, const std::string& Folder,
                        std::uint64_t MaxUnpackedSize = DataSnapshotMaxSize);
