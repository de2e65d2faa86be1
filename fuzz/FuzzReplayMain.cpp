// Replays a fuzz target's stored corpus without libFuzzer, so that every input that once
// mattered runs again as an ordinary regression test in every build (sanitizers included).
// Usage: FuzzXxxReplay PATH...   (files, or folders whose files are all replayed, in name order)
// Exits 0 when every input ran; a crashing input ends the process as it would under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

std::vector<std::filesystem::path> CollectInputs(int Count, char** Paths) {
    std::vector<std::filesystem::path> Inputs;
    for (int Index = 0; Index < Count; ++Index) {
        const std::filesystem::path Path(Paths[Index]);
        if (std::filesystem::is_directory(Path)) {
            std::vector<std::filesystem::path> Files;
            for (const auto& Entry : std::filesystem::directory_iterator(Path))
                if (Entry.is_regular_file()) Files.push_back(Entry.path());
            std::sort(Files.begin(), Files.end());
            Inputs.insert(Inputs.end(), Files.begin(), Files.end());
        } else {
            Inputs.push_back(Path);
        }
    }
    return Inputs;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> Inputs = CollectInputs(argc - 1, argv + 1);
    if (Inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs to replay (give corpus files or folders)\n", argv[0]);
        return 2;
    }
    for (const auto& Input : Inputs) {
        std::ifstream File(Input, std::ios::binary);
        if (!File) {
            std::fprintf(stderr, "%s: cannot read \"%s\"\n", argv[0], Input.c_str());
            return 1;
        }
        const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
        std::printf("replaying %s (%zu bytes)\n", Input.c_str(), Bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    }
    std::printf("%zu inputs replayed\n", Inputs.size());
    return 0;
}
