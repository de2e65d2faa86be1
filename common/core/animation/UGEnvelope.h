#pragma once
// Envelopes: sequences that interpolate between their terms instead of stepping. Real envelopes
// go linearly or along a Catmull-Rom curve, integer envelopes linearly with rounding or
// truncation, colour envelopes linearly per channel.

#include "UGClassDesc.h"
#include "UGMath.h"
#include "UGVarSeq.h"

#include <cstdint>
#include <string_view>

// Between two terms the value goes linearly, or along the Catmull-Rom curve through the
// neighbouring terms when curved: always when CurvedByDefault, else where the Curved sequence
// (another sequence of the same owner, not owned here) is true. After the last term the last
// value holds; before the first term the default value. Values are singles; the binary form
// stores them as tagged singles.
class TGRealEnv : public TGVarSeq {
    TG_VARSEQ_CLASS(TGRealEnv, TGVarSeq)
    TG_CLASS_DESC()
    explicit TGRealEnv(TGObject* AOwner = nullptr) : TGVarSeq("", 0.0f, AOwner) {}
    TGRealEnv(std::string_view AName, float ADefValue, TGBoolSeq* ACurved = nullptr,
              bool ACurvedByDefault = false, TGObject* AOwner = nullptr);

    // The interpolated value, as a single.
    TGVariant GetValue(std::int32_t Time) const override;
    float GetRealValue(std::int32_t Time) const;
    void SetRealValue(std::int32_t Time, float Value) { SetValue(Time, TGVariant(Value)); }

    TGBoolSeq* GetCurved() const { return FCurved; }
    // The envelope forgets the sequence when it is destroyed.
    void SetCurved(TGBoolSeq* ACurved);
    bool GetCurvedByDefault() const { return FCurvedByDefault; }
    void SetCurvedByDefault(bool Value) { FCurvedByDefault = Value; }
    void OnDestroyCurved(TGObject* Sender);

protected:
    // Finite numbers only: an infinite or NaN key would spread through every interpolation.
    void CheckValue(const TGVariant& V) const override;
    void CopySettingsTo(TGVarSeq* Dest) const override;
    TGVariant ReadBinaryValue(TGResourceLibrary* Library, TGReader& Reader) const override;
    void WriteBinaryValue(TGWriter& Writer, const TGVariant& V) const override;
    // Rough: values closer than 0.0075 count as equal.
    bool SameValues(const TGVariant& A, const TGVariant& B, bool Rough) const override;

private:
    TGBoolSeq* FCurved = nullptr;
    bool FCurvedByDefault = false;
};

// Linear between terms, the result rounded half to even when Rounding, else truncated toward
// zero (and limited to the integer range). After the last term its value holds; before the first
// term the default value.
class TGIntegerEnv : public TGVarSeq {
    TG_VARSEQ_CLASS(TGIntegerEnv, TGVarSeq)
    TG_CLASS_DESC()
    explicit TGIntegerEnv(TGObject* AOwner = nullptr) : TGVarSeq("", std::int32_t(0), AOwner) {}
    TGIntegerEnv(std::string_view AName, std::int32_t ADefValue, bool ARounding = false,
                 TGObject* AOwner = nullptr)
        : TGVarSeq(AName, ADefValue, AOwner), FRounding(ARounding) {}

    // The interpolated value, as an integer (the default value as it is).
    TGVariant GetValue(std::int32_t Time) const override;
    std::int32_t GetIntValue(std::int32_t Time) const { return GetValue(Time).AsInteger(); }
    void SetIntValue(std::int32_t Time, std::int32_t Value) { SetValue(Time, TGVariant(Value)); }

    bool GetRounding() const { return FRounding; }
    void SetRounding(bool Value) { FRounding = Value; }

protected:
    void CheckValue(const TGVariant& V) const override;
    void CopySettingsTo(TGVarSeq* Dest) const override;

private:
    std::int32_t ToInteger(double Value) const;

    bool FRounding = false;
};

// Colours as 0xRRGGBB terms. Each term is split into three real envelopes (red, green, blue from
// 0 to 1, default 1) that interpolate linearly; the colour at a time has alpha 0: alpha is never
// part of a colour sequence, whatever the top byte of a term (the term itself keeps it). The
// default value is white, 0xFFFFFF.
class TGColorEnv : public TGVarSeq {
    TG_VARSEQ_CLASS(TGColorEnv, TGVarSeq)
    TG_CLASS_DESC()
    explicit TGColorEnv(TGObject* AOwner = nullptr) : TGColorEnv("", AOwner) {}
    explicit TGColorEnv(std::string_view AName, TGObject* AOwner = nullptr);

    // Also accepts the colour as an unsigned decimal ("4294967295") or "$FFFFFF".
    TGVariant StrToVar(TGResourceLibrary* Library, std::string_view S) const override;
    // The 32 bits as an unsigned decimal.
    std::string VarToStr(const TGVariant& V) const override;
    // The colour at Time as its 32-bit value.
    TGVariant GetValue(std::int32_t Time) const override;
    void SetValue(std::int32_t Time, const TGVariant& V) override;
    void RemoveTerm(int Index) override;
    void Clear() override;

    TGColor GetColorValue(std::int32_t Time) const;
    void SetColorValue(std::int32_t Time, TGColor Value) { SetValue(Time, TGVariant(Value.Value())); }

    const TGRealEnv& GetRed() const { return *FRed; }
    const TGRealEnv& GetGreen() const { return *FGreen; }
    const TGRealEnv& GetBlue() const { return *FBlue; }

protected:
    void CheckValue(const TGVariant& V) const override;

private:
    // The 32 bits of a colour value; EConvertError when V is none.
    static std::uint32_t ColorBits(const TGVariant& V);

    TGRealEnv* FRed;
    TGRealEnv* FGreen;
    TGRealEnv* FBlue;
};
