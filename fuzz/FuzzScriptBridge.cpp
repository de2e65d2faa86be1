// Drives the script bridge with scripts built from the bytes: reads, writes and calls of published
// members, attributes and unknown names under random spellings, with values of every kind (engine
// objects, script arrays and objects, functions, numbers out of range, odd strings), and between
// the scripts the engine's own moves: clearing the processor, re-binding a global name, freeing
// an object or an attribute list that scripts still hold. The scripts are built rather than taken
// as they come, so that every one ends (the script engine has no time-out): no loops, no
// recursion. Script errors and the engine's exceptions are expected; a crash, a sanitizer report
// or a failure of the script engine itself is not.
//
// An input that starts with "<" is an attribute list instead ("DynProperties" with "DynProperty"
// children): loaded, read by a script, saved and loaded again. What the engine saves must load.
#include "UDynProperties.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UScriptProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

enum TFuzzColor { fcRed, fcGreen, fcBlue };

class TFuzzObject : public TGObject {
    TG_CLASS(TFuzzObject, TGObject)
    TG_CLASS_DESC()
    explicit TFuzzObject(TGObject* AOwner = nullptr, std::string AName = {})
        : TGObject(AOwner), FName(std::move(AName)) {}

    bool GetFlag() const { return FFlag; }
    void SetFlag(bool Value) { FFlag = Value; }
    std::int8_t GetTiny() const { return FTiny; }
    void SetTiny(std::int8_t Value) { FTiny = Value; }
    std::uint16_t GetWord() const { return FWord; }
    void SetWord(std::uint16_t Value) { FWord = Value; }
    std::int32_t GetNumber() const { return FNumber; }
    void SetNumber(std::int32_t Value) { FNumber = Value; }
    std::uint32_t GetLong() const { return FLong; }
    void SetLong(std::uint32_t Value) { FLong = Value; }
    std::int64_t GetBig() const { return FBig; }
    void SetBig(std::int64_t Value) { FBig = Value; }
    float GetRatio() const { return FRatio; }
    void SetRatio(float Value) { FRatio = Value; }
    double GetValue() const { return FValue; }
    void SetValue(double Value) { FValue = Value; }
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& Value) { FText = Value; }
    TFuzzColor GetColor() const { return FColor; }
    void SetColor(TFuzzColor Value) { FColor = Value; }
    TGOleVariant GetAny() const { return FAny; }
    void SetAny(TGOleVariant Value) { FAny = std::move(Value); }
    TFuzzObject* GetPartner() const { return FPartner; }
    void SetPartner(TFuzzObject* Value) {
        // Lets go of a partner that goes away, as the engine's objects do.
        if (FPartner && FPartner != this) UnSubscribe(FPartner);
        FPartner = Value;
        if (FPartner && FPartner != this)
            Subscribe(FPartner, &TGObject::NotifyDestroy, this, &TFuzzObject::PartnerDestroyed);
    }
    const std::string& GetName() const { return FName; }

    int M0() { return 100; }
    int M2(int A, int B) { return int((std::int64_t(A) + B) & 0xFFFF); }
    std::string Concat(const std::string& A, std::string_view B) const {
        return (A + std::string(B)).substr(0, 4096);
    }
    void Fail(const std::string& Message) { throw Error(Message); }
    void FailOdd() { throw 42; }
    bool IsSame(TFuzzObject* Other) const { return Other == this; }
    double Mix(bool A, std::int8_t B, std::uint32_t C, float D, TFuzzColor E, TGOleVariant F) {
        return double(A) + B + C + double(D) + double(E) + double(F.GetType());
    }
    TFuzzObject* MakeChild(const std::string& Name) { return FLastChild = new TFuzzObject(this, Name); }
    TFuzzObject* LastChild() const { return FLastChild; }
    void FreeLastChild() {
        if (FLastChild) TGObject::Free(std::exchange(FLastChild, nullptr));
    }
    TFuzzObject* Nothing() const { return nullptr; }
    // Evaluates one of a few scripts while the calling script runs, as engine objects that run
    // event scripts do; the last one calls back here without end.
    TGOleVariant Run(int Choice) {
        static const char* const Scripts[] = {"O.A.Number = 5", "O.A.ClearAll()", "Keep[0]", "throw 1",
                                              "O.A.Run(4)"};
        if (!Processor) return {};
        return Processor->Eval(Scripts[unsigned(Choice) % 5u], "nested");
    }
    void ClearAll() {
        if (Processor) Processor->Clear();
    }

    static inline TScriptProcessor* Processor = nullptr;

    void PartnerDestroyed(TGObject*) { FPartner = nullptr; }

private:
    bool FFlag = false;
    std::int8_t FTiny = 0;
    std::uint16_t FWord = 0;
    std::int32_t FNumber = 0;
    std::uint32_t FLong = 0;
    std::int64_t FBig = 0;
    float FRatio = 0;
    double FValue = 0;
    std::string FText;
    TFuzzColor FColor = fcRed;
    TGOleVariant FAny;
    TFuzzObject* FPartner = nullptr;
    TFuzzObject* FLastChild = nullptr;
    std::string FName;
};

using F = TFuzzObject;
TG_DEFINE_CLASS_DESC(TFuzzObject, B.Property("Flag", &F::GetFlag, &F::SetFlag)
                                      .Property("Tiny", &F::GetTiny, &F::SetTiny)
                                      .Property("Word", &F::GetWord, &F::SetWord)
                                      .Property("Number", &F::GetNumber, &F::SetNumber)
                                      .Property("Long", &F::GetLong, &F::SetLong)
                                      .Property("Big", &F::GetBig, &F::SetBig)
                                      .Property("Ratio", &F::GetRatio, &F::SetRatio)
                                      .Property("Value", &F::GetValue, &F::SetValue)
                                      .Property("Text", &F::GetText, &F::SetText)
                                      .Property("Color", &F::GetColor, &F::SetColor)
                                      .Property("Any", &F::GetAny, &F::SetAny)
                                      .Property("Partner", &F::GetPartner, &F::SetPartner)
                                      .Property("Name", &F::GetName)
                                      .Method("M0", &F::M0)
                                      .Method("M2", &F::M2)
                                      .Method("Concat", &F::Concat)
                                      .Method("Fail", &F::Fail)
                                      .Method("FailOdd", &F::FailOdd)
                                      .Method("IsSame", &F::IsSame)
                                      .Method("Mix", &F::Mix)
                                      .Method("MakeChild", &F::MakeChild)
                                      .Method("LastChild", &F::LastChild)
                                      .Method("FreeLastChild", &F::FreeLastChild)
                                      .Method("Nothing", &F::Nothing)
                                      .Method("Run", &F::Run)
                                      .Method("ClearAll", &F::ClearAll))

// Another class, so that arguments and partners of the wrong class are tried.
class TFuzzOther : public TGObject {
    TG_CLASS(TFuzzOther, TGObject)
    TG_CLASS_DESC()
    using TGObject::TGObject;
    std::string GetLabel() const { return "other"; }
};

TG_DEFINE_CLASS_DESC(TFuzzOther, B.Property("Label", &TFuzzOther::GetLabel))

// Reads the input from the front; zeros once it is used up.
struct TBytes {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
    bool Done() const { return At >= Size; }
    unsigned Next() { return At < Size ? Data[At++] : 0u; }
    unsigned Pick(unsigned Count) { return Next() % Count; }
};

// The names and objects the statements use, separated by blanks.
const char* const MemberNameList =
    "Flag Tiny Word Number Long Big Ratio Value Text Color Any Partner Name M0 M2 Concat Fail FailOdd "
    "IsSame Mix MakeChild LastChild FreeLastChild Nothing Run ClearAll Label Mood Arr Count ID toJSON "
    "toString "
    "valueOf constructor __proto__ length prototype then UndefinedObject";
const char* const TargetList = "O.A O.B O.Other G O.Missing O.UndefinedObject O.a O.A.Partner "
                               "O.A.MakeChild('c') O.A.LastChild() Keep[0] Keep[1] Keep[2] O";

std::vector<std::string> Split(const char* List) {
    std::vector<std::string> Result;
    std::istringstream Stream(List);
    for (std::string Item; Stream >> Item;)
        Result.push_back(Item);
    return Result;
}

const std::vector<std::string>& MemberNames() {
    static const std::vector<std::string> Names = [] {
        std::vector<std::string> Result = Split(MemberNameList);
        Result.emplace_back(); // the empty name
        return Result;
    }();
    return Names;
}

const std::vector<std::string>& Targets() {
    static const std::vector<std::string> Result = Split(TargetList);
    return Result;
}

// A string literal of up to 12 bytes of the input, every byte escaped.
std::string StringLiteral(TBytes& In) {
    std::string Result = "'";
    const unsigned Length = In.Pick(13);
    for (unsigned I = 0; I < Length; ++I) {
        char Escape[8];
        std::snprintf(Escape, sizeof Escape, "\\x%02x", In.Next());
        Result += Escape;
    }
    return Result + "'";
}

std::string Name(TBytes& In) {
    const unsigned Choice = In.Pick(16);
    if (Choice == 15) return StringLiteral(In);
    std::string Result = MemberNames()[In.Pick(unsigned(MemberNames().size()))];
    if (Choice == 14)
        for (char& C : Result)
            C = char(C ^ 0x20 * (C >= 'A' && C <= 'z' && (C < '[' || C > '`')));
    return "'" + Result + "'";
}

std::string Target(TBytes& In) {
    const unsigned Choice = In.Pick(16);
    if (Choice >= Targets().size()) return "O[" + Name(In) + "]";
    return Targets()[Choice];
}

std::string Value(TBytes& In, int Depth) {
    static const char* const Numbers[] = {
        "0",     "-0",     "1",          "-1",         "127",         "128",        "255",
        "256",   "65536",  "2147483647", "2147483648", "-2147483649", "4294967296", "9007199254740993",
        "1e308", "-1e308", "5e-324",     "0.5",        "NaN",         "Infinity",   "-Infinity",
        "2"};
    switch (In.Pick(Depth > 2 ? 8 : 14)) {
    case 0:
        return Numbers[In.Pick(sizeof Numbers / sizeof *Numbers)];
    case 1:
        return StringLiteral(In);
    case 2:
        return In.Pick(2) ? "true" : "false";
    case 3:
        return In.Pick(2) ? "null" : "undefined";
    case 4:
    case 5:
        return Target(In);
    case 6:
        return "Keep[" + std::to_string(In.Pick(3)) + "]";
    case 7:
        return std::to_string(int(In.Next()) - 128);
    case 8: {
        std::string Result = "[";
        const unsigned Count = In.Pick(4);
        for (unsigned I = 0; I < Count; ++I)
            Result += (I ? "," : "") + Value(In, Depth + 1);
        return Result + "]";
    }
    case 9:
        return "({k: " + Value(In, Depth + 1) + "})";
    case 10:
        return "(function () { return " + Value(In, Depth + 1) + " })";
    case 11: {
        static const char* const Odd[] = {"new Proxy({}, {})",
                                          "new Date(0)",
                                          "/x/g",
                                          "Symbol('s')",
                                          "(function () { var a = [1]; a.push(a); return a })()",
                                          "new Uint8Array(3)",
                                          "Object.create(null)",
                                          "O"};
        return Odd[In.Pick(sizeof Odd / sizeof *Odd)];
    }
    case 12: {
        const std::string T = Target(In);
        return T + "[" + Name(In) + "]";
    }
    default:
        return "[" + Value(In, Depth + 1) + "]";
    }
}

std::string Arguments(TBytes& In) {
    std::string Result;
    const unsigned Count = In.Pick(8);
    for (unsigned I = 0; I < Count; ++I)
        Result += (I ? ", " : "") + Value(In, 1);
    return Result;
}

std::string Statement(TBytes& In) {
    // Every part is read into a name of its own first: the operands of + are evaluated in no
    // fixed order, and the same bytes must make the same script with every compiler.
    const std::string T = Target(In);
    const unsigned Kind = In.Pick(12);
    if (Kind == 11) return "Object.keys(" + T + ").length + typeof " + T;
    if (Kind == 8) {
        const std::string V = Value(In, 0);
        return "String(" + T + ") + (" + T + " == " + V + ")";
    }
    if (Kind == 5) {
        const std::string Slot = std::to_string(In.Pick(3));
        return "Keep[" + Slot + "] = " + Value(In, 0);
    }
    const std::string N = Name(In);
    switch (Kind) {
    case 0:
        return T + "[" + N + "]";
    case 1:
    case 2:
        return T + "[" + N + "] = " + Value(In, 0);
    case 3:
    case 4:
        return T + "[" + N + "](" + Arguments(In) + ")";
    case 6:
        return N + " in " + T;
    case 7:
        return "JSON.stringify(" + T + "[" + N + "])";
    case 9: {
        const std::string This = Value(In, 0);
        const std::string Rest = In.Pick(2) ? ", " + Arguments(In) : "";
        return T + "[" + N + "].call(" + This + Rest + ")";
    }
    default:
        return "delete " + T + "[" + N + "]";
    }
}

// Between scripts: what the engine does to the objects scripts hold.
struct TWorld {
    TScriptProcessor P;
    TGPtr<TFuzzObject> A{new TFuzzObject(nullptr, "a")};
    TGPtr<TFuzzObject> B{new TFuzzObject(nullptr, "b")};
    TGPtr<TFuzzOther> Other{new TFuzzOther(nullptr)};
    TGPtr<TDynProperties> Attributes{new TDynProperties};

    TWorld() {
        TFuzzObject::Processor = &P;
        Attributes->AddProperty("Mood", TGOleVariant::String("calm"));
        Attributes->AddProperty("Arr", TGOleVariant::Null());
        Attributes->AddProperty("Number", TGOleVariant::Integer(3));
        Attributes->AddProperty("Count", TGOleVariant::Integer(0));
        Publish();
    }

    ~TWorld() { TFuzzObject::Processor = nullptr; }

    void Publish() {
        P.AddObject("A", A.get(), false, Attributes.get());
        if (B) P.AddObject("B", B.get(), false);
        P.AddObject("Other", Other.get(), false);
        P.AddObject("G", B ? static_cast<TGObject*>(B.get()) : Other.get(), true, Attributes.get());
        P.AddCode("var Keep = [];", "fuzz");
    }

    void Move(TBytes& In) {
        switch (In.Pick(8)) {
        case 0:
            P.Clear();
            Publish();
            break;
        case 1: {
            TGObject* Object = In.Pick(2) ? static_cast<TGObject*>(A.get()) : Other.get();
            P.AddObject("G", Object, true, In.Pick(2) ? Attributes.get() : nullptr);
        } break;
        case 2:
            B.reset(); // scripts may still hold its wrapper
            break;
        case 3:
            Attributes.reset();
            break;
        case 4:
            if (Attributes) {
                // The attributes as a saved game holds them, read back.
                const TGPtr<TGXMLNode> Saved = Attributes->SaveToXML();
                TGXMLNode Reread;
                Reread.LoadFromString(Saved->SaveToString());
                TDynProperties Loaded;
                Loaded.LoadFromXML(Reread);
            }
            break;
        default:
            break;
        }
    }
};

void BridgeInput(TBytes& In) {
    TWorld World;
    while (!In.Done()) {
        std::string Script;
        const unsigned Count = 1 + In.Pick(6);
        for (unsigned I = 0; I < Count && !In.Done(); ++I)
            Script += "try { " + Statement(In) + " } catch (e) { String(e) }\n";
        // Unguarded now and then: the error is reported and play goes on.
        if (In.Pick(8) == 0) Script += Statement(In) + "\n";
        const TGOleVariant Result = World.P.Eval(Script, "fuzz");
        if (Result.IsDispatch()) (void)Result.AsString();
        World.Move(In);
    }
}

void AttributeInput(std::string_view Bytes) {
    TGXMLNode Node;
    TDynProperties Attributes;
    try {
        Node.LoadFromString(Bytes);
        Attributes.LoadFromXML(Node);
    } catch (const Exception&) {
        return;
    }
    TScriptProcessor P;
    TFuzzObject Holder;
    P.AddObject("H", &Holder, false, &Attributes);
    for (int I = 0; I < Attributes.GetPropCount(); ++I) {
        // Each attribute through its name as scripts spell it (arrays are built from their text).
        std::string Literal;
        for (const char C : Attributes.GetPropName(I)) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\x%02x", unsigned(static_cast<unsigned char>(C)));
            Literal += Escape;
        }
        P.Eval("var v = O.H['" + Literal + "']; JSON.stringify(v); if (v && v.push) v.push(1)");
    }
    const TGPtr<TGXMLNode> Saved = Attributes.SaveToXML();
    TGXMLNode Reread;
    Reread.LoadFromString(Saved->SaveToString());
    TDynProperties Loaded;
    try {
        Loaded.LoadFromXML(Reread);
    } catch (const Exception& E) {
        std::fprintf(stderr, "saved attributes do not load: %s\n%s\n", E.what(),
                     Saved->SaveToString().c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const bool Quiet = [] {
        // Script errors are the expected outcome of most inputs.
        SetDataErrorHook([](std::string_view) {});
        SetODSHook([](std::string_view) {});
        return true;
    }();
    (void)Quiet;
    if (Size > 0 && Data[0] == '<') {
        AttributeInput(std::string_view(reinterpret_cast<const char*>(Data), Size));
        return 0;
    }
    TBytes In{Data, Size};
    BridgeInput(In);
    return 0;
}
