/*
 * Converts between content and the block stream format: a stream header followed by a chain of
 * block headers, each pointing to the next, with every block compressed on its own. The block
 * table constructor walks that chain once through the read callback and checks each header against
 * the stored size and the block size. It records where each block's packed bytes lie.
 * SFSDecodeBlock then decodes one block at a time by its level's algorithm and checks its CRC-16,
 * while SFSEncodeStream splits content into level-sized pieces, compresses each through
 * CompressBlock and appends header and bytes. PPMd levels are recognised but neither read nor
 * written.
 */
#include "UGSFSBlockStream.h"

#include "UGZlib.h"

#include <bzlib.h>

#include <cstring>

namespace {

// Shared by the decoders below; the header names these texts as what SFSDecodeBlock raises, so
// their wording must stay as it is.
const char* const InvalidSize = "TSFSAdvancedFileStream.LoadBlock - decompression error, invalid size.";
const char* const CrcError = "TSFSAdvancedFileStream.LoadBlock - decompression crc error.";
const char* const DecompressionError = "TSFSAdvancedFileStream.LoadBlock - decompression error.";

// Inflates a whole zlib block with one Z_FINISH call into exactly TrueSize bytes. For an empty
// block next_out points at a one-byte spare with avail_out 0, so zlib is never handed a null
// output pointer. Only Z_STREAM_END together with total_out equal to TrueSize returns normally.
void InflateBlock(const TGSFSBlock& Block, const std::uint8_t* Packed, std::uint8_t* Out) {
    TGZlibInflater Inflater;
    // An inflater that is not Ready is reported as the generic decompression error.
    if (!Inflater.Ready()) throw ESFSDamage(DecompressionError);
    z_stream& Z = Inflater.Z;
    std::uint8_t Spare = 0;
    Z.next_in = const_cast<Bytef*>(Packed);
    Z.avail_in = Block.PackedSize;
    Z.next_out = Block.TrueSize > 0 ? Out : &Spare;
    Z.avail_out = Block.TrueSize;
    int Result = inflate(&Z, Z_FINISH);
    // All input was offered, so Z_OK or Z_BUF_ERROR with a full output buffer means zlib stopped
    // for lack of room.
    if (Result != Z_STREAM_END && Z.avail_out == 0 && (Result == Z_OK || Result == Z_BUF_ERROR)) {
        // The block is full but the zlib stream has not ended: one byte more tells whether only
        // its trailer was left or it holds more content than the block header says.
        Z.next_out = &Spare;
        Z.avail_out = 1;
        Result = inflate(&Z, Z_FINISH);
        // The spare byte was written, so the content is longer than the header says. Example:
        // TrueSize 4096 and a stream of 4097 bytes; the first call fills 4096, the second takes
        // the spare, and avail_out drops to 0.
        if (Z.avail_out == 0) throw ESFSDamage(InvalidSize);
    }
    if (Result != Z_STREAM_END) throw ESFSDamage(DecompressionError);
    // Catches streams that end early: zlib data of 4000 bytes with TrueSize 4096 ends with
    // Z_STREAM_END but total_out 4000.
    if (Z.total_out != Block.TrueSize) throw ESFSDamage(InvalidSize);
}

// Decodes a bzip2 block with the one-shot buffer call; Produced goes in as the capacity and comes
// back as the bytes written. A longer stream fails with BZ_OUTBUFF_FULL, counted as a size error,
// and a shorter one is caught by comparing Produced. The last two arguments select the normal
// decompressor and no verbosity.
void Bunzip2Block(const TGSFSBlock& Block, const std::uint8_t* Packed, std::uint8_t* Out) {
    char Spare = 0;
    unsigned int Produced = Block.TrueSize;
    const int Result = BZ2_bzBuffToBuffDecompress(
        Block.TrueSize > 0 ? reinterpret_cast<char*>(Out) : &Spare, &Produced,
        const_cast<char*>(reinterpret_cast<const char*>(Packed)), Block.PackedSize, 0, 0);
    if (Result == BZ_OUTBUFF_FULL) throw ESFSDamage(InvalidSize);
    if (Result != BZ_OK) throw ESFSDamage(DecompressionError);
    if (Produced != Block.TrueSize) throw ESFSDamage(InvalidSize);
}

// Compresses one piece by the level's algorithm. Stored returns the bytes unchanged, and PPMd
// leaves the switch to reach the error.
std::string CompressBlock(const TGSFSLevelInfo& Info, std::string_view Content) {
    std::string Packed;
    switch (Info.Algorithm) {
    case saStored:
        return std::string(Content);
    case saZlib: {
        return ZlibCompress(Content, Info.Parameter, "zlib could not compress a block");
    }
    case saBzip2: {
        // bzip2's documented bound for the output: 1% more than the input plus 600 bytes.
        unsigned int Size = static_cast<unsigned int>(Content.size() + Content.size() / 100 + 600);
        Packed.resize(Size);
        // Parameter goes in as bzip2's blockSize100k; verbosity and workFactor 0 select the
        // library defaults.
        if (BZ2_bzBuffToBuffCompress(Packed.data(), &Size, const_cast<char*>(Content.data()),
                                     static_cast<unsigned int>(Content.size()), Info.Parameter, 0,
                                     0) != BZ_OK)
            throw Error("bzip2 could not compress a block");
        // Size now holds the compressed length, so the buffer shrinks to it.
        Packed.resize(Size);
        return Packed;
    }
    case saPPMd:
        break;
    }
    throw Error(Format("compression level %s cannot be written", Info.Name));
}

} // namespace

// Falls back to "?" for an unknown level, so a message can be built for any level value.
std::string SFSPPMdProblem(int Level) {
    const TGSFSLevelInfo* Info = SFSLevelInfo(Level);
    return Format("compressed with PPMd (%s), which this program cannot read", Info ? Info->Name : "?");
}

// Only four bytes are compared, so First needs only those. A stream shorter than a stream header
// counts as raw content even when its signature matches.
bool TGSFSBlockTable::IsBlockStream(const std::uint8_t* First, std::uint64_t StoredSize) {
    return StoredSize >= SFSStreamHeaderSize && std::memcmp(First, SFSStreamSignature.data(), 4) == 0;
}

TGSFSBlockTable::TGSFSBlockTable(const TGReadStored& Read, std::uint64_t StoredSize) {
    std::uint8_t Bytes[SFSStreamHeaderSize];
    Read(0, Bytes, sizeof Bytes);
    const TGSFSStreamHeader Header = DecodeStreamHeader(Bytes);
    // Level and block size are refused before any block header is read.
    if (!SFSLevelInfo(Header.CompressionLevel))
        throw ESFSDamage(
            Format("the block stream has an unknown compression level %d", Header.CompressionLevel));
    if (Header.BlockSize == 0 || Header.BlockSize > SFSMaxBlockSize)
        throw ESFSDamage(
            Format("the block stream has an impossible block size of %u bytes", Header.BlockSize));
    FLevel = Header.CompressionLevel;
    FBlockSize = Header.BlockSize;

    // The first block header follows the stream header and the custom header bytes. The sum is
    // taken in 64 bits so that a large CustomHeaderSize cannot wrap.
    std::uint64_t Offset = SFSStreamHeaderSize + static_cast<std::uint64_t>(Header.CustomHeaderSize);
    for (std::uint32_t Index = 0; Index < Header.NumBlocks; ++Index) {
        // The first test also keeps the subtraction from wrapping. Example: StoredSize 100 and
        // Offset 90 leave 10 bytes, fewer than a header, so the walk stops with the blocks found
        // so far.
        if (Offset > StoredSize || StoredSize - Offset < SFSBlockHeaderSize) break;
        std::uint8_t Raw[SFSBlockHeaderSize];
        Read(Offset, Raw, sizeof Raw);
        const TGSFSBlockHeader B = DecodeBlockHeader(Raw);
        const std::uint64_t DataOffset = Offset + SFSBlockHeaderSize;
        // Compared as a remainder rather than as DataOffset + PackedSize, so no sum can overflow.
        // DataOffset is at most StoredSize here because the test above left room for a header.
        if (B.PackedSize > StoredSize - DataOffset)
            throw ESFSDamage(Format("block %u: its %u compressed bytes reach past the end of the stream",
                                    Index, B.PackedSize));
        if (B.TrueSize > FBlockSize)
            throw ESFSDamage(
                Format("block %u: %u content bytes in blocks of %u", Index, B.TrueSize, FBlockSize));
        // A block that turns out not to be the last must have been full, so the last block alone
        // may be short. Example: block size 65536 and sizes 65536, 1000, 65536; at the third
        // block, block 1 is refused.
        if (!FBlocks.empty() && FBlocks.back().TrueSize != FBlockSize)
            throw ESFSDamage(Format("block %u: %u content bytes in blocks of %u", Index - 1,
                                    FBlocks.back().TrueSize, FBlockSize));
        // The header's Crc32 field carries a CRC-16, as the encoder stores SFSCrc16 there, so only
        // the low 16 bits are kept.
        FBlocks.push_back({DataOffset, B.PackedSize, B.TrueSize, static_cast<std::uint16_t>(B.Crc32)});
        FContentSize += B.TrueSize;
        // The last block's next-header offset is neither followed nor checked.
        if (Index + 1 == Header.NumBlocks) break;
        // Headers only move forward and never overlap a block, so the walk ends and no byte is
        // read as part of two blocks.
        if (B.NextHeaderNo < DataOffset + B.PackedSize)
            throw ESFSDamage(Format("block %u: the next block header at %u lies inside it or before it",
                                    Index, B.NextHeaderNo));
        Offset = B.NextHeaderNo;
    }
}

// Out must have room for TrueSize bytes. The CRC is checked after every algorithm over exactly
// TrueSize bytes, so a right-sized but wrong result is still refused.
void SFSDecodeBlock(int Level, const TGSFSBlock& Block, const std::uint8_t* Packed, std::uint8_t* Out) {
    const TGSFSLevelInfo* Info = SFSLevelInfo(Level);
    if (!Info) throw ESFSDamage(DecompressionError);
    switch (Info->Algorithm) {
    case saStored:
        // A stored block must have equal sizes; the copy is skipped for an empty block.
        if (Block.PackedSize != Block.TrueSize) throw ESFSDamage(InvalidSize);
        if (Block.TrueSize > 0) std::memcpy(Out, Packed, Block.TrueSize);
        break;
    case saZlib:
        InflateBlock(Block, Packed, Out);
        break;
    case saBzip2:
        Bunzip2Block(Block, Packed, Out);
        break;
    case saPPMd:
        throw ESFSDamage(SFSPPMdProblem(Level));
    }
    if (SFSCrc16(Out, Block.TrueSize) != Block.Crc) throw ESFSDamage(CrcError);
}

// Empty content gives NumBlocks 0 and no blocks. Example: 150000 bytes with blocks of 65536 give
// NumBlocks (150000 + 65535) / 65536 = 3, with pieces of 65536, 65536 and 18928 bytes.
std::string SFSEncodeStream(std::string_view Content, int Level) {
    const TGSFSLevelInfo* Info = SFSLevelInfo(Level);
    if (!Info || Info->Algorithm == saPPMd)
        throw Error(Format("compression level %d cannot be written", Level));
    TGSFSStreamHeader Header;
    Header.BlockSize = Info->BlockSize;
    // crc32_z takes a size_t length, so the whole content is covered in one call.
    Header.Crc32 = static_cast<std::uint32_t>(
        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(Content.data()), Content.size()));
    Header.NumBlocks = static_cast<std::uint32_t>((Content.size() + Info->BlockSize - 1) / Info->BlockSize);
    Header.CompressionLevel = static_cast<std::uint8_t>(Level);
    std::string Stored(SFSStreamHeaderSize, '\0');
    EncodeStreamHeader(Header, reinterpret_cast<std::uint8_t*>(Stored.data()));
    for (std::size_t Start = 0; Start < Content.size(); Start += Info->BlockSize) {
        const std::string_view Piece = Content.substr(Start, Info->BlockSize);
        const std::string Packed = CompressBlock(*Info, Piece);
        // Each NextHeaderNo points just past its own packed bytes, where the next header gets
        // appended; the last block's value is the end of the stream.
        const std::uint64_t Next = Stored.size() + SFSBlockHeaderSize + Packed.size();
        // Header offsets are 32-bit: a stream that needs more cannot be written in this format.
        if (Next > UINT32_MAX) throw Error("the content is too large for a block stream");
        TGSFSBlockHeader Block;
        Block.PackedSize = static_cast<std::uint32_t>(Packed.size());
        Block.TrueSize = static_cast<std::uint32_t>(Piece.size());
        Block.Crc32 = SFSCrc16(Piece.data(), Piece.size());
        Block.NextHeaderNo = static_cast<std::uint32_t>(Next);
        std::uint8_t Raw[SFSBlockHeaderSize];
        EncodeBlockHeader(Block, Raw);
        Stored.append(reinterpret_cast<const char*>(Raw), sizeof Raw);
        Stored += Packed;
    }
    return Stored;
}
