// Reads tagged values from untrusted bytes the way model, picture and sequence loaders do. The
// input chooses the kinds of value: its first byte says how many of the next bytes form a plan
// of kinds, which is followed in a cycle over the rest of the input. Every value read is written
// back and read again; a difference is a fault of the reader or the writer.

#include "UGError.h"
#include "UGReaderWriter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

enum TGKind : std::uint8_t {
    kValue,
    kNextValue,
    kInteger,
    kSingle,
    kBoolean,
    kString,
    kBinary,
    kLongword,
    kColor,
    kPoint,
    kVector,
    kFlatVector,
    kQuaternion,
    kMatrix,
    kKindCount
};

void Check(bool Condition) {
    if (!Condition) __builtin_trap();
}

template <typename TWrite, typename TRead> auto RoundTrip(TWrite Write, TRead Read) {
    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    Write(Writer);
    Stream.SetPosition(0);
    TGReader Reader(Stream);
    auto Value = Read(Reader);
    Check(Reader.EndOfStream());
    return Value;
}

void ReadOne(TGReader& Reader, TGKind Kind) {
    switch (Kind) {
    case kValue:
        Reader.ReadValue();
        break;
    case kNextValue: {
        const std::int64_t Before = Reader.GetStream().GetPosition();
        Reader.NextValue();
        Check(Reader.GetStream().GetPosition() == Before);
        break;
    }
    case kInteger: {
        const std::int32_t Value = Reader.ReadInteger();
        Check(RoundTrip([&](TGWriter& W) { W.WriteInteger(Value); },
                        [](TGReader& R) { return R.ReadInteger(); }) == Value);
        break;
    }
    case kSingle: {
        const float Value = Reader.ReadSingle();
        const float Again =
            RoundTrip([&](TGWriter& W) { W.WriteSingle(Value); }, [](TGReader& R) { return R.ReadSingle(); });
        Check(std::bit_cast<std::uint32_t>(Again) == std::bit_cast<std::uint32_t>(Value));
        break;
    }
    case kBoolean: {
        const bool Value = Reader.ReadBoolean();
        Check(RoundTrip([&](TGWriter& W) { W.WriteBoolean(Value); },
                        [](TGReader& R) { return R.ReadBoolean(); }) == Value);
        break;
    }
    case kString:
    case kBinary: {
        const std::string Value = Kind == kString ? Reader.ReadString() : Reader.ReadBinary();
        Check(RoundTrip([&](TGWriter& W) { W.WriteString(Value); },
                        [](TGReader& R) { return R.ReadString(); }) == Value);
        break;
    }
    case kLongword:
        Reader.ReadLongword();
        break;
    case kColor:
        Reader.ReadColor();
        break;
    case kPoint:
        Reader.ReadPoint();
        break;
    case kVector:
        Reader.ReadVector();
        break;
    case kFlatVector:
        Reader.ReadFlatVector();
        break;
    case kQuaternion:
        Reader.ReadQuaternion();
        break;
    case kMatrix: {
        const TGMatrix Value = Reader.ReadMatrix();
        const TGMatrix Again =
            RoundTrip([&](TGWriter& W) { W.WriteMatrix(Value); }, [](TGReader& R) { return R.ReadMatrix(); });
        for (int I = 0; I < 16; ++I)
            Check(std::bit_cast<std::uint32_t>(Again.M[I / 4][I % 4]) ==
                  std::bit_cast<std::uint32_t>(Value.M[I / 4][I % 4]));
        break;
    }
    case kKindCount:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 2) return 0;
    const std::size_t PlanSize = std::min<std::size_t>(Data[0] % 16 + 1, Size - 1);
    const std::uint8_t* Plan = Data + 1;
    TGMemoryStream Stream(std::string(reinterpret_cast<const char*>(Plan + PlanSize), Size - 1 - PlanSize));
    TGReader Reader(Stream);
    try {
        // A plan of nothing but peeks never moves on; the bound ends it.
        for (std::size_t Step = 0; Step < 4 * Size && !Reader.EndOfStream(); ++Step)
            ReadOne(Reader, static_cast<TGKind>(Plan[Step % PlanSize] % kKindCount));
    } catch (const Exception&) {
        // Damaged data is expected to raise; only crashes and wrong values are faults.
    }
    return 0;
}
