// The script bridge: reads, writes and calls of a published engine object's members from a script
// loop, and the evaluation of a short line as the game evaluates event scripts. Each iteration
// runs the bridge loop and, in the same script heap, its floors: the same loop with the member
// replaced by a plain script object's property or a script function ("ratio_plain"), and the same
// loop with no member access at all ("ratio_empty"). The iteration time and the "per_second"
// counter are the bridge loop's; the aim for property reads is at least one million per second.

#include "UGClassDesc.h"
#include "UScriptProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

class TBenchScriptObject : public TGObject {
    TG_CLASS(TBenchScriptObject, TGObject)
    TG_CLASS_DESC()
    using TGObject::TGObject;
    std::int32_t GetNumber() const { return FNumber; }
    void SetNumber(std::int32_t Value) { FNumber = Value; }
    std::int32_t Add(std::int32_t A, std::int32_t B) const { return A + B; }

private:
    std::int32_t FNumber = 1;
};

TG_DEFINE_CLASS_DESC(TBenchScriptObject,
                     B.Property("Number", &TBenchScriptObject::GetNumber, &TBenchScriptObject::SetNumber)
                         .Method("Add", &TBenchScriptObject::Add))

// Each function runs its loop N times; "a" is the engine object, "plain" a script object.
const char* const BenchCode = R"(
var a = O.A, plain = {Number: 1, Add: function (x, y) { return x + y }};
function Read(n) { var s = 0; for (var i = 0; i < n; i++) s += a.Number; return s }
function ReadPlain(n) { var s = 0; for (var i = 0; i < n; i++) s += plain.Number; return s }
function ReadEmpty(n) { var s = 0; for (var i = 0; i < n; i++) s += 1; return s }
function Write(n) { for (var i = 0; i < n; i++) a.Number = i; return i }
function WritePlain(n) { for (var i = 0; i < n; i++) plain.Number = i; return i }
function WriteEmpty(n) { var x; for (var i = 0; i < n; i++) x = i; return x }
function Call(n) { var s = 0; for (var i = 0; i < n; i++) s += a.Add(i, 1); return s }
function CallPlain(n) { var s = 0; for (var i = 0; i < n; i++) s += plain.Add(i, 1); return s }
function CallEmpty(n) { var s = 0; for (var i = 0; i < n; i++) s += i + 1; return s }
)";

constexpr int LoopCount = 100000;

struct TBenchBridge {
    TScriptProcessor P;
    TBenchScriptObject Object;
    TBenchBridge() {
        P.AddObject("A", &Object, false);
        P.AddCode(BenchCode, "bench");
    }
};

double Seconds(const char* Script, TScriptProcessor& P) {
    const auto Start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(P.Eval(Script));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Runs Bridge, Plain and Empty (each a script of LoopCount operations) in turn each iteration.
void RunSideBySide(benchmark::State& State, const char* Bridge, const char* Plain, const char* Empty) {
    TBenchBridge B;
    double BridgeSeconds = 0, PlainSeconds = 0, EmptySeconds = 0;
    for (auto _ : State) {
        const double Time = Seconds(Bridge, B.P);
        BridgeSeconds += Time;
        PlainSeconds += Seconds(Plain, B.P);
        EmptySeconds += Seconds(Empty, B.P);
        State.SetIterationTime(Time);
    }
    const double Operations = double(State.iterations()) * LoopCount;
    State.counters["per_second"] = BridgeSeconds > 0 ? Operations / BridgeSeconds : 0;
    State.counters["ratio_plain"] = PlainSeconds > 0 ? BridgeSeconds / PlainSeconds : 0;
    State.counters["ratio_empty"] = EmptySeconds > 0 ? BridgeSeconds / EmptySeconds : 0;
}

void BM_ScriptPropertyRead(benchmark::State& State) {
    RunSideBySide(State, "Read(100000)", "ReadPlain(100000)", "ReadEmpty(100000)");
}
BENCHMARK(BM_ScriptPropertyRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptPropertyWrite(benchmark::State& State) {
    RunSideBySide(State, "Write(100000)", "WritePlain(100000)", "WriteEmpty(100000)");
}
BENCHMARK(BM_ScriptPropertyWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptMethodCall(benchmark::State& State) {
    RunSideBySide(State, "Call(100000)", "CallPlain(100000)", "CallEmpty(100000)");
}
BENCHMARK(BM_ScriptMethodCall)->UseManualTime()->Unit(benchmark::kMillisecond);

// A line as the game evaluates before an event script, compiled and run each time, against a
// line of the same length that touches no engine object.
void BM_ScriptEvalShortLine(benchmark::State& State) {
    TBenchBridge B;
    double BridgeSeconds = 0, PlainSeconds = 0;
    for (auto _ : State) {
        const double Time = Seconds("Sender = O.A; Sender.Number + 1", B.P);
        BridgeSeconds += Time;
        PlainSeconds += Seconds("Sender = plain; Sender.Number + 1", B.P);
        State.SetIterationTime(Time);
    }
    State.counters["per_second"] = BridgeSeconds > 0 ? double(State.iterations()) / BridgeSeconds : 0;
    State.counters["ratio_plain"] = PlainSeconds > 0 ? BridgeSeconds / PlainSeconds : 0;
}
BENCHMARK(BM_ScriptEvalShortLine)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
