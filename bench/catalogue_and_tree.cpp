// catalogue_and_tree ARCHIVE: the wall-clock seconds of reading the
// archive's catalogue and building its folder tree, the work a mount of it
// cannot do without: "BEST FIRST", the best of three runs in this process
// and the first one, which like a program just started finds no memory
// mapped yet.

#include <chrono>
#include <cstdio>

#include "browse/FolderTree.h"
#include "formats/xarc/XArc.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalogue_and_tree ARCHIVE\n");
        return 2;
    }
    double best = 1e9;
    double first = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        morvek::TXArc archive;
        morvek::Notices notices;
        if (!morvek::ReadXArc(argv[1], archive, notices))
            return 1;
        const morvek::FolderTree tree = morvek::FolderTree::Build(archive);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (tree.Folders().empty())
            return 1;
        best = std::min(best, elapsed.count());
        if (run == 0)
            first = elapsed.count();
    }
    std::printf("%.4f %.4f\n", best, first);
    return 0;
}
