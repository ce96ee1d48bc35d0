// Writes the demo archive that `make run` opens: a handful of entries of
// every kind the tool knows, built by the test fixture writers.

#include <cstdio>

#include "support/TempDir.h"
#include "support/XArcBuilder.h"

int main(int argc, char** argv)
{
    using namespace morvek::testing;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_archive OUT.xarc\n");
        return 2;
    }
    const std::vector<XArcFixtureEntry> entries = {
        {"readme.txt", "Morvek extractor demo archive.\r\nEvery entry here was written by tools/make_demo_archive.\r\n"},
        {"data\\levels\\level01.dat", std::string(4096, '\x5A')},
        {"data\\levels\\level02.dat", std::string(2048, '\xA5')},
        {"data\\empty.bin", ""},
        {"CONFIG.INI", "[game]\r\nlanguage=en\r\n"},
    };
    WriteFile(argv[1], BuildXArc(entries));
    return 0;
}
