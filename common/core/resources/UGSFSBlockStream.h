#pragma once
// Block-compressed stored streams ("AACS"): the layout of a stream's blocks, decoding one block,
// and encoding a whole content. Damage raises ESFSDamage with the format's messages; the archive
// adds the file and the entry.

#include "UGSFSFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Largest block size accepted when reading: ten times the format's largest, so that no archive
// written by any level is refused, while a damaged header cannot ask for a huge buffer.
constexpr std::uint32_t SFSMaxBlockSize = 16 * 1024 * 1024;

struct TGSFSBlock {
    std::uint64_t DataOffset = 0; // stored-stream offset of the compressed bytes
    std::uint32_t PackedSize = 0;
    std::uint32_t TrueSize = 0;
    std::uint16_t Crc = 0;
};

class TGSFSBlockTable {
public:
    // Copies Count stored bytes at Offset; raises when they cannot be read.
    using TGReadStored = std::function<void(std::uint64_t Offset, std::uint8_t* Buffer, std::size_t Count)>;

    // Whether stored bytes are a block stream rather than raw content: at least a stream header
    // long and starting with "AACS". First holds the first four stored bytes.
    static bool IsBlockStream(const std::uint8_t* First, std::uint64_t StoredSize);

    // Reads the stream header and walks the block headers along their next-header offsets. Every
    // block must lie inside the stream, after the previous one, and hold BlockSize content bytes
    // (the last at most that). Where fewer than 16 bytes remain for a block header the stream ends,
    // as the format says, with the blocks found so far.
    TGSFSBlockTable(const TGReadStored& Read, std::uint64_t StoredSize);

    int GetLevel() const { return FLevel; }
    std::uint32_t GetBlockSize() const { return FBlockSize; }
    std::uint64_t GetContentSize() const { return FContentSize; }
    const std::vector<TGSFSBlock>& GetBlocks() const { return FBlocks; }

private:
    int FLevel = 0;
    std::uint32_t FBlockSize = 0;
    std::uint64_t FContentSize = 0;
    std::vector<TGSFSBlock> FBlocks;
};

// Decompresses a block's Packed bytes into exactly Block.TrueSize bytes at Out and checks their
// CRC. Raises ESFSDamage: "TSFSAdvancedFileStream.LoadBlock - decompression error, invalid size.",
// "... decompression crc error.", "... decompression error.", or a refusal for PPMd levels.
void SFSDecodeBlock(int Level, const TGSFSBlock& Block, const std::uint8_t* Packed, std::uint8_t* Out);

// The stored bytes of Content as a block stream at Level (not a PPMd level): blocks of the
// level's size, each with its CRC-16; the stream header carries the content's CRC-32.
std::string SFSEncodeStream(std::string_view Content, int Level);

// "compressed with PPMd (ppmNormal), which this program cannot read"
std::string SFSPPMdProblem(int Level);
