#include "UGZlib.h"

#include "UGError.h"

// Compresses into a buffer of compressBound's worst-case size, then shrinks it to the length
// compress2 writes back into Size.
std::string ZlibCompress(std::string_view Bytes, int Level, const char* FailureMessage) {
    uLongf Size = compressBound(static_cast<uLong>(Bytes.size()));
    std::string Result(Size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(Result.data()), &Size,
                  reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<uLong>(Bytes.size()),
                  Level) != Z_OK)
        throw Error(FailureMessage);
    Result.resize(Size);
    return Result;
}
