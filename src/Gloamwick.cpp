// The game's entry point.
#include "UGUtils.h"
#include "UGXMLNode.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* const Usage =
    "Usage: gloamwick [options]\n"
    "\n"
    "Options:\n"
    "  --data DIR     run on the game data in DIR (holding VersionInfo.xml and the resources);\n"
    "                 default: the folder of the program\n"
    "  --version      print the product name and version and exit\n"
    "  --help         print this help and exit\n";

// The folder that holds the running program.
std::string ProgramFolder() {
    std::error_code Ec;
    const auto Self = std::filesystem::read_symlink("/proc/self/exe", Ec);
    return Ec ? std::string(".") : Self.parent_path().string();
}

} // namespace

int main(int argc, char** argv) {
    std::string DataFolder = ProgramFolder();
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (Arg == "--data" && I + 1 < argc) {
            DataFolder = argv[++I];
        } else if (Arg == "--version") {
            // Handled below, once the version file is read.
        } else {
            std::fprintf(stderr, "gloamwick: unknown option \"%s\" (see --help)\n", Arg.c_str());
            return 2;
        }
    }
    try {
        const std::string VersionFile = DataFolder + "/VersionInfo.xml";
        if (!std::filesystem::exists(VersionFile))
            throw Exception(Format("File %s not found", VersionFile.c_str()));
        TGXMLNode Version;
        Version.LoadFromFile(VersionFile);
        std::printf("%s %s\n", Version.GetStrAttr("ProductName").c_str(),
                    Version.GetStrAttr("ProductVersion").c_str());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "gloamwick: %s\n", E.what());
        return 1;
    }
    return 0;
}
