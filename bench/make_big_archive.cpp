// make_big_archive OUT.xarc COUNT ENTRY_SIZE: a large archive for the
// command-level benchmarks.

#include <cstdio>
#include <cstdlib>

#include "BigArchive.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_big_archive OUT.xarc COUNT ENTRY_SIZE\n");
        return 2;
    }
    morvek::bench::WriteManyEntryArchive(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
    return 0;
}
