// Catalogue reading, the folder tree the window builds from it, previews'
// extraction into memory and extraction as files through the program's own
// routine, on arbitrary archive bytes. The
// bytes live in an anonymous in-memory file that is opened by path, as the
// program opens archives; files go below a temporary folder that is emptied
// after every input.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzBudget.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"
#include "browse/FolderTree.h"
#include "formats/xarc/Extract.h"
#include "formats/xarc/XArc.h"

namespace {

constexpr std::int32_t kEntriesToExtract = 64;
constexpr std::int32_t kFoldersToCompare = 64;

const std::filesystem::path& Destination()
{
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "fuzz_xarc.XXXXXX").string();
        if (!mkdtemp(name.data()))
            std::abort();
        return std::filesystem::path(name) / "out";
    }();
    return folder;
}

void ExtractAsFiles(const morvek::TXArc& archive, const std::string& path)
{
    std::filesystem::remove_all(Destination());
    std::filesystem::create_directory(Destination());
    morvek::EntryExtractor extractor(archive, path, Destination().string(),
                                     {.createFolders = true, .replace = morvek::ReplacePolicy::ReplaceAll});
    for (std::int32_t i = 0; i < archive.Count() && i < kEntriesToExtract; ++i)
        (void)extractor.Extract(i);
}

// Every entry lies in a folder whose run of numbers holds it, and a tree
// that keeps nothing per entry finds the same folders' entries from names.
void CheckFolderTree(const morvek::TXArc& archive)
{
    using morvek::FolderTree;
    const FolderTree tree = FolderTree::Build(archive);
    if (tree.Folder(0).totalEntries != archive.Count())
        std::abort();
    for (std::int32_t i = 0; i < archive.Count(); ++i)
        if (!tree.IsBelow(i, tree.FolderOf(i)) || !tree.IsBelow(i, 0))
            std::abort();
    const FolderTree fromNames = FolderTree::Build(archive, FolderTree::EntryFolders::FromNames);
    if (fromNames.Folders().size() != tree.Folders().size())
        std::abort();
    for (std::int32_t i = 0; i < archive.Count(); ++i)
        if (fromNames.FolderOfEntry(archive, i) != tree.FolderOf(i))
            std::abort();
    const auto folders = static_cast<std::int32_t>(tree.Folders().size());
    for (std::int32_t folder = 0; folder < std::min(folders, kFoldersToCompare); ++folder)
        for (const bool directOnly : {false, true}) {
            std::vector<std::uint8_t> kept(static_cast<std::size_t>(archive.Count()), 1);
            std::vector<std::uint8_t> found = kept;
            tree.KeepOnlyEntriesIn(archive, folder, directOnly, kept);
            fromNames.KeepOnlyEntriesIn(archive, folder, directOnly, found);
            if (kept != found)
                std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    const int fd = memfd_create("archive", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const morvek::Result<morvek::TXArc> catalogue = morvek::LoadCatalogue(path).catalogue;
    if (catalogue) {
        const morvek::TXArc& archive = *catalogue;
        CheckFolderTree(archive);
        for (std::int32_t i = -1; i < archive.Count() && i < kEntriesToExtract; ++i) {
            morvek::TMemoryStream stream;
            try {
                morvek::Notices notices;
                morvek::ExtractToStream(i, archive, path, stream, notices);
            } catch (const morvek::PlatformError&) {}
        }
        try {
            ExtractAsFiles(archive, path);
        } catch (const morvek::PlatformError&) {}
    }
    close(fd);
    return 0;
}
