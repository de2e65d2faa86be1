#pragma once
// Keyed value sequences: everything that changes over an animation's clock (position, picture,
// text, blending...) is a named list of terms (time, value), sorted by time with at most one term
// per time. A plain sequence is a step function: a term's value holds until the next term, and
// before the first term (or without terms) the sequence answers its default value. Envelopes
// (UGEnvelope.h) interpolate instead; resource sequences (UGResourceSeq.h) keep references.
//
// Times are 32-bit integers in the owner's unit (milliseconds for animations).

#include "UGClassDesc.h"
#include "UGDeviceState.h"
#include "UGObject.h"
#include "UGReaderWriter.h"
#include "UGXMLNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGResource;
class TGResourceLibrary;

// Horizontal and vertical text alignment, and the shapes of particle emitters: the orders are
// those the documents store.
enum TGAlign : std::uint8_t { aLeft, aRight, aCenter, aJustify };
enum TGVAlign : std::uint8_t { vaTop, vaMiddle, vaBottom };
enum TGParticleEmitterShape : std::uint8_t { esPoint, esLine, esEllipse, esArea };

enum TGVarType : std::uint8_t { vtEmpty, vtInteger, vtSingle, vtBoolean, vtString, vtWideString, vtResource };

// A term's value. Texts are UTF-8 whatever their kind: a wide string differs from a string only
// in what the holder asked for. A resource value is a plain pointer; the sequence that stores it
// counts the reference.
class TGVariant {
public:
    TGVariant() = default;
    TGVariant(std::int32_t Value) : FType(vtInteger), FInteger(Value) {}
    // Colours and other 32-bit patterns keep their bits.
    TGVariant(std::uint32_t Value) : FType(vtInteger), FInteger(static_cast<std::int32_t>(Value)) {}
    TGVariant(float Value) : FType(vtSingle), FSingle(Value) {}
    // Narrowed: values are singles.
    TGVariant(double Value) : FType(vtSingle), FSingle(static_cast<float>(Value)) {}
    TGVariant(bool Value) : FType(vtBoolean), FBoolean(Value) {}
    TGVariant(std::string Value) : FType(vtString), FText(std::move(Value)) {}
    TGVariant(std::string_view Value) : FType(vtString), FText(Value) {}
    TGVariant(const char* Value) : FType(vtString), FText(Value ? Value : "") {}
    // Any other pointer would silently become a boolean; resources go through Resource.
    template <typename T> TGVariant(T*) = delete;
    static TGVariant WideString(std::string_view UTF8);
    // Null gives an empty resource reference (still of the resource kind).
    static TGVariant Resource(TGResource* Value);

    TGVarType GetType() const { return FType; }
    bool IsEmpty() const { return FType == vtEmpty; }
    bool IsNumeric() const { return FType == vtInteger || FType == vtSingle || FType == vtBoolean; }
    bool IsText() const { return FType == vtString || FType == vtWideString; }

    // Conversions as the typed getters need them. Empty counts as 0, false or "". A boolean is 1 or
    // 0 as a number. Texts are parsed ("." or "," as the decimal separator; "True"/"False" or a
    // number as a boolean). A single becomes an integer rounded half to even. A text that is no
    // number, a number outside the integer range and any conversion of a resource raise
    // EConvertError naming the value.
    std::int32_t AsInteger() const;
    float AsSingle() const;
    bool AsBoolean() const;
    // Numbers in their shortest text ("0.25"), booleans as "True"/"False", a resource as its URL.
    std::string AsString() const;
    // The resource of a resource value; null for every other kind.
    TGResource* AsResource() const { return FType == vtResource ? FResource : nullptr; }

    // Same kind and value; numbers (integers, singles, booleans) compare by their numeric value.
    friend bool operator==(const TGVariant& A, const TGVariant& B);

private:
    [[noreturn]] void ConversionError(const char* Target) const;

    TGVarType FType = vtEmpty;
    union {
        std::int32_t FInteger = 0;
        float FSingle;
        bool FBoolean;
        TGResource* FResource;
    };
    std::string FText;
};

struct TGVarTerm {
    std::int32_t Time = 0;
    TGVariant Value;
};

// Declares the class name and the virtual constructor of a sequence class; clones keep the name,
// the default value and the class's settings (CopySettingsTo), then receive the terms.
#define TG_VARSEQ_CLASS(Class, Base)                                                                         \
    TG_CLASS(Class, Base)                                                                                    \
    Class* Create(TGObject* AOwner) const override {                                                         \
        auto* Result = new Class(AOwner);                                                                    \
        CopySettingsTo(Result);                                                                              \
        return Result;                                                                                       \
    }

class TGVarSeq : public TGClonableObject {
    TG_VARSEQ_CLASS(TGVarSeq, TGClonableObject)
    TG_CLASS_DESC()
    explicit TGVarSeq(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
    TGVarSeq(std::string_view AName, TGVariant ADefValue, TGObject* AOwner = nullptr)
        : TGClonableObject(AOwner), FName(AName), FDefValue(std::move(ADefValue)) {}

    // The name is also the element name of the XML form.
    const std::string& GetName() const { return FName; }
    void SetName(std::string_view AName) { FName = AName; }
    const TGVariant& GetDefValue() const { return FDefValue; }
    void SetDefValue(const TGVariant& Value) { FDefValue = Value; }

    // Dest (a sequence, else EInvalidCast) is cleared and then receives every term through its
    // own SetValue, so that envelopes split colours and resource sequences count references.
    // The name and the default value stay.
    void AssignTo(TGObject* Dest) const override;

    // The value a document's text stands for: an integer when S is one, else a single (with "."
    // or "," as the decimal separator), else a boolean ("True"/"False"), else the text itself.
    // Library resolves resource names in resource sequences.
    virtual TGVariant StrToVar(TGResourceLibrary* Library, std::string_view S) const;
    // The text stored for V: singles with three decimals ("0.500"), the rest as AsString.
    virtual std::string VarToStr(const TGVariant& V) const;
    // The value in force at Time: the active term's, or the default before the first term.
    virtual TGVariant GetValue(std::int32_t Time) const;
    // Inserts a term at Time, or replaces the value of the term already there. A value this
    // sequence cannot hold raises the generic error naming the sequence.
    virtual void SetValue(std::int32_t Time, const TGVariant& V);
    virtual void Clear();
    // Drops inner terms whose value equals both neighbours'. One pass: of a run of equal values,
    // every other inner term goes; repeat for more.
    virtual void Optimize();
    // As Optimize with a tolerance where the values are reals.
    virtual void OptimizeRough();
    virtual bool HasReferenceTo(const TGResource* Resource) const;
    // Later terms move up. An index out of range raises "List index out of bounds (%d)".
    virtual void RemoveTerm(int Index);

    // The binary form in tagged values: the term count, then per term the time and the value
    // (as a string through VarToStr, unless the class says otherwise). Loading replaces the
    // terms; damaged data raises (EReadError, or the generic error naming the sequence).
    virtual void LoadFromBinary(TGResourceLibrary* Library, TGReader& Reader);
    virtual void SaveToBinary(TGWriter& Writer) const;
    // The XML form: <Name><Term T="100" Value="..."/>...</Name>. Loading replaces the terms with
    // those of Node's "Term" children (in any order); a missing or malformed "T" or "Value", or a
    // value this sequence cannot hold, raises the generic error naming the sequence.
    virtual void LoadFromXML(TGResourceLibrary* Library, const TGXMLNode& Node);
    // Null for a sequence without terms: it writes nothing at all.
    virtual TGPtr<TGXMLNode> SaveToXML() const;

    // The index of the term in force at Time (the last term with Time <= Time; the last term
    // holds for every later time), or -1 before the first term.
    int FindActiveTerm(std::int32_t Time) const;
    // The first term with TimeFrom <= Time < TimeTo, or -1.
    int FindTermBetween(std::int32_t TimeFrom, std::int32_t TimeTo) const;
    // The term at exactly Time, or -1.
    int IndexOfTerm(std::int32_t Time) const;
    int GetCount() const { return static_cast<int>(FTerms.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    const TGVarTerm& GetTerm(int Index) const;
    const std::vector<TGVarTerm>& GetTerms() const { return FTerms; }
    // The time of the last term; 0 without terms.
    std::int32_t TotalTime() const { return FTerms.empty() ? 0 : FTerms.back().Time; }

protected:
    // Raises EConvertError when V is not a value of this class (the typed getter could not read
    // it). Every value passes here before it is stored.
    virtual void CheckValue(const TGVariant& V) const;
    // What a clone takes over besides the terms.
    virtual void CopySettingsTo(TGVarSeq* Dest) const;
    // Values this class writes in another form than a binary string.
    virtual TGVariant ReadBinaryValue(TGResourceLibrary* Library, TGReader& Reader) const;
    virtual void WriteBinaryValue(TGWriter& Writer, const TGVariant& V) const;
    // Whether two term values count as equal for Optimize (Rough: for OptimizeRough).
    virtual bool SameValues(const TGVariant& A, const TGVariant& B, bool Rough) const;

    // Stores V at Time without any check; answers the index of the term.
    int StoreTerm(std::int32_t Time, const TGVariant& V);
    void CheckIndex(int Index) const;
    // Raises the generic error "Invalid value ... in sequence ...", with Reason when given.
    [[noreturn]] void InvalidValueError(std::string_view Text, std::int32_t Time,
                                        std::string_view Reason) const;

    std::string FName;
    TGVariant FDefValue;
    std::vector<TGVarTerm> FTerms;

private:
    void DoOptimize(bool Rough);
};

// --- Typed step sequences -------------------------------------------------------------------

class TGIntegerSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGIntegerSeq, TGVarSeq)
    explicit TGIntegerSeq(TGObject* AOwner = nullptr) : TGVarSeq("", std::int32_t(0), AOwner) {}
    TGIntegerSeq(std::string_view AName, std::int32_t ADefValue, TGObject* AOwner = nullptr)
        : TGVarSeq(AName, ADefValue, AOwner) {}
    std::int32_t GetIntegerValue(std::int32_t Time) const { return GetValue(Time).AsInteger(); }

protected:
    void CheckValue(const TGVariant& V) const override { (void)V.AsInteger(); }
};

class TGRealSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGRealSeq, TGVarSeq)
    explicit TGRealSeq(TGObject* AOwner = nullptr) : TGVarSeq("", 0.0f, AOwner) {}
    TGRealSeq(std::string_view AName, float ADefValue, TGObject* AOwner = nullptr)
        : TGVarSeq(AName, ADefValue, AOwner) {}
    float GetRealValue(std::int32_t Time) const { return GetValue(Time).AsSingle(); }

protected:
    void CheckValue(const TGVariant& V) const override { (void)V.AsSingle(); }
};

class TGBoolSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGBoolSeq, TGVarSeq)
    explicit TGBoolSeq(TGObject* AOwner = nullptr) : TGVarSeq("", false, AOwner) {}
    TGBoolSeq(std::string_view AName, bool ADefValue, TGObject* AOwner = nullptr)
        : TGVarSeq(AName, ADefValue, AOwner) {}
    bool GetBoolValue(std::int32_t Time) const { return GetValue(Time).AsBoolean(); }

protected:
    void CheckValue(const TGVariant& V) const override { (void)V.AsBoolean(); }
};

// A boolean sequence whose terms mark moments (a sound to start) rather than states.
class TGTriggerSeq : public TGBoolSeq {
    TG_VARSEQ_CLASS(TGTriggerSeq, TGBoolSeq)
    explicit TGTriggerSeq(TGObject* AOwner = nullptr) : TGBoolSeq(AOwner) {}
    TGTriggerSeq(std::string_view AName, bool ADefValue, TGObject* AOwner = nullptr)
        : TGBoolSeq(AName, ADefValue, AOwner) {}
};

// Texts are kept as written: "007" and "12" stay strings.
class TGStringSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGStringSeq, TGVarSeq)
    explicit TGStringSeq(TGObject* AOwner = nullptr) : TGVarSeq("", std::string(), AOwner) {}
    TGStringSeq(std::string_view AName, std::string_view ADefValue, TGObject* AOwner = nullptr)
        : TGVarSeq(AName, std::string(ADefValue), AOwner) {}
    TGVariant StrToVar(TGResourceLibrary* Library, std::string_view S) const override;
    std::string GetStringValue(std::int32_t Time) const { return GetValue(Time).AsString(); }
    void SetStringValue(std::int32_t Time, std::string_view Value) { SetValue(Time, TGVariant(Value)); }
};

// As TGStringSeq for texts that are shown (laid out as 16-bit text); UTF-8 here.
class TGWideStringSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGWideStringSeq, TGVarSeq)
    explicit TGWideStringSeq(TGObject* AOwner = nullptr) : TGVarSeq("", TGVariant::WideString(""), AOwner) {}
    TGWideStringSeq(std::string_view AName, std::string_view ADefValue, TGObject* AOwner = nullptr)
        : TGVarSeq(AName, TGVariant::WideString(ADefValue), AOwner) {}
    TGVariant StrToVar(TGResourceLibrary* Library, std::string_view S) const override;
    std::string GetWideStringValue(std::int32_t Time) const { return GetValue(Time).AsString(); }
    void SetWideStringValue(std::int32_t Time, std::string_view Value) {
        SetValue(Time, TGVariant::WideString(Value));
    }
};

// A step sequence of an enumeration's ordinals 0..Count-1. Documents with another ordinal are
// refused; a stored ordinal out of range (only code can put one there) reads as the default.
class TGOrdinalSeq : public TGVarSeq {
    TG_VARSEQ_CLASS(TGOrdinalSeq, TGVarSeq)
    explicit TGOrdinalSeq(TGObject* AOwner = nullptr) : TGVarSeq("", std::int32_t(0), AOwner) {}
    TGOrdinalSeq(std::string_view AName, std::int32_t ADefValue, std::int32_t AOrdinalCount,
                 TGObject* AOwner = nullptr)
        : TGVarSeq(AName, ADefValue, AOwner), FOrdinalCount(AOrdinalCount) {}
    std::int32_t GetOrdinalCount() const { return FOrdinalCount; }
    // Numbers as the ordinal they stand for ("2", not "2.000"), so that the text reads back as
    // the same ordinal.
    std::string VarToStr(const TGVariant& V) const override;
    // The ordinal in force at Time, always within 0..Count-1.
    std::int32_t GetOrdinalValue(std::int32_t Time) const;

protected:
    void CheckValue(const TGVariant& V) const override;
    void CopySettingsTo(TGVarSeq* Dest) const override;

private:
    std::int32_t FOrdinalCount = 1;
};

class TGBlendingSeq : public TGOrdinalSeq {
    TG_VARSEQ_CLASS(TGBlendingSeq, TGOrdinalSeq)
    explicit TGBlendingSeq(TGObject* AOwner = nullptr) : TGBlendingSeq("", bParent, AOwner) {}
    TGBlendingSeq(std::string_view AName, TGBlending ADefValue, TGObject* AOwner = nullptr)
        : TGOrdinalSeq(AName, ADefValue, bIntense + 1, AOwner) {}
    TGBlending GetBlendingValue(std::int32_t Time) const { return TGBlending(GetOrdinalValue(Time)); }
};

class TGTextureFilterSeq : public TGOrdinalSeq {
    TG_VARSEQ_CLASS(TGTextureFilterSeq, TGOrdinalSeq)
    explicit TGTextureFilterSeq(TGObject* AOwner = nullptr) : TGTextureFilterSeq("", tfParent, AOwner) {}
    TGTextureFilterSeq(std::string_view AName, TGTextureFilter ADefValue, TGObject* AOwner = nullptr)
        : TGOrdinalSeq(AName, ADefValue, tfPoint + 1, AOwner) {}
    TGTextureFilter GetTextureFilterValue(std::int32_t Time) const {
        return TGTextureFilter(GetOrdinalValue(Time));
    }
};

class TGTextAlignSeq : public TGOrdinalSeq {
    TG_VARSEQ_CLASS(TGTextAlignSeq, TGOrdinalSeq)
    explicit TGTextAlignSeq(TGObject* AOwner = nullptr) : TGTextAlignSeq("", aLeft, AOwner) {}
    TGTextAlignSeq(std::string_view AName, TGAlign ADefValue, TGObject* AOwner = nullptr)
        : TGOrdinalSeq(AName, ADefValue, aJustify + 1, AOwner) {}
    TGAlign GetAlignValue(std::int32_t Time) const { return TGAlign(GetOrdinalValue(Time)); }
};

class TGTextVAlignSeq : public TGOrdinalSeq {
    TG_VARSEQ_CLASS(TGTextVAlignSeq, TGOrdinalSeq)
    explicit TGTextVAlignSeq(TGObject* AOwner = nullptr) : TGTextVAlignSeq("", vaTop, AOwner) {}
    TGTextVAlignSeq(std::string_view AName, TGVAlign ADefValue, TGObject* AOwner = nullptr)
        : TGOrdinalSeq(AName, ADefValue, vaBottom + 1, AOwner) {}
    TGVAlign GetVAlignValue(std::int32_t Time) const { return TGVAlign(GetOrdinalValue(Time)); }
};

class TGParticleEmitterShapeSeq : public TGOrdinalSeq {
    TG_VARSEQ_CLASS(TGParticleEmitterShapeSeq, TGOrdinalSeq)
    explicit TGParticleEmitterShapeSeq(TGObject* AOwner = nullptr)
        : TGParticleEmitterShapeSeq("", esPoint, AOwner) {}
    TGParticleEmitterShapeSeq(std::string_view AName, TGParticleEmitterShape ADefValue,
                              TGObject* AOwner = nullptr)
        : TGOrdinalSeq(AName, ADefValue, esArea + 1, AOwner) {}
    TGParticleEmitterShape GetParticleEmitterShape(std::int32_t Time) const {
        return TGParticleEmitterShape(GetOrdinalValue(Time));
    }
};
