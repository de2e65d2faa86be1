#pragma once
// One zlib stream in memory, as the archive, pictures, statistics and recordings keep their data.

#include <zlib.h>

#include <string>
#include <string_view>

// zlib's inflate state, ended on every path out. Ready is false when zlib could not start.
class TGZlibInflater {
public:
    TGZlibInflater() { FReady = inflateInit(&Z) == Z_OK; }
    ~TGZlibInflater() {
        if (FReady) inflateEnd(&Z);
    }
    TGZlibInflater(const TGZlibInflater&) = delete;
    TGZlibInflater& operator=(const TGZlibInflater&) = delete;
    bool Ready() const { return FReady; }

    z_stream Z{};

private:
    bool FReady = false;
};

// Bytes as one zlib stream at Level (Z_BEST_SPEED to Z_BEST_COMPRESSION); raises the generic
// error with FailureMessage when zlib fails.
std::string ZlibCompress(std::string_view Bytes, int Level, const char* FailureMessage);
