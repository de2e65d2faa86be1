// Parsing and writing documents of the size of a location or window file.
#include "UGXMLNode.h"

#include <benchmark/benchmark.h>

namespace {

// Builds a root widget with Widgets child widgets. Each child gets string, float, integer,
// longword and boolean attributes and a Caption child, and the whole tree is returned saved as
// text. The & in the caption must be escaped in that text and unescaped again when parsed.
std::string MakeDocument(int Widgets) {
    TGXMLNode Root("Widget");
    Root.SetStrAttr("Name", "Win");
    for (int I = 0; I < Widgets; ++I) {
        TGXMLNode* Child = Root.AddChild("Widget");
        Child->SetStrAttr("Name", "Btn" + std::to_string(I));
        Child->SetStrAttr("ClassName", "TGButton");
        Child->SetFloatAttr("Left", float(I) * 1.5f);
        Child->SetIntAttr("Top", I);
        Child->SetLongwordAttr("Color", 0xFFFFFFFFu);
        Child->SetBoolAttr("Visible", true);
        Child->AddChild("Caption")->SetText("Some caption & text");
    }
    return Root.SaveToString();
}

void BM_XMLParse(benchmark::State& State) {
    // The document is built outside the timing, so only parsing is measured.
    const std::string Document = MakeDocument(int(State.range(0)));
    for (auto _ : State) {
        TGXMLNode Node;
        Node.LoadFromString(Document);
        benchmark::DoNotOptimize(Node.GetChildsCount());
    }
    // Bytes processed is the length of the text parsed in each iteration.
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Document.size()));
}
BENCHMARK(BM_XMLParse)->Arg(10)->Arg(1000);

void BM_XMLSave(benchmark::State& State) {
    TGXMLNode Node;
    // Parsed once, then saved again in each iteration; each saved string is discarded.
    Node.LoadFromString(MakeDocument(int(State.range(0))));
    for (auto _ : State)
        benchmark::DoNotOptimize(Node.SaveToString());
}
BENCHMARK(BM_XMLSave)->Arg(10)->Arg(1000);

} // namespace
