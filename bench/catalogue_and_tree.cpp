// catalogue_and_tree ARCHIVE: the best of three wall-clock seconds of
// reading the archive's catalogue and building its folder tree, the work a
// mount of it cannot do without.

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
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        morvek::TXArc archive;
        if (!morvek::ReadXArc(argv[1], archive))
            return 1;
        const morvek::FolderTree tree = morvek::FolderTree::Build(archive);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (tree.Folders().empty())
            return 1;
        best = std::min(best, elapsed.count());
    }
    std::printf("%.4f\n", best);
    return 0;
}
