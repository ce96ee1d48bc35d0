/*
 * Finds archive files below a folder and reads their catalogues. ArchiveWalk keeps a stack of open
 * folder handles: each one popped is listed, its subfolders are opened relative to it and pushed,
 * and its regular files with an archive name are recorded, until the stack is empty. The list is
 * then sorted, so the stack's order never shows. Loading, marking and summarising each hand
 * InParallel the archive count and a lambda that writes only slot i of a vector sized beforehand,
 * so results keep the found order without locks.
 */
#include "ArchiveFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "InParallel.h"
#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

// The name must be longer than the extension, so a file called only ".xarc" is not taken; in
// "a.XARC" (6 bytes) the last 5 go to SameText.
bool IsArchiveName(std::string_view name)
{
    constexpr std::string_view kExtension = ".xarc";
    return name.size() > kExtension.size() && SameText(name.substr(name.size() - kExtension.size()), kExtension);
}

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// A folder still to be read: its handle and its path from the top.
struct PendingFolder {
    FileHandle handle;
    std::string relativePath;
};

class ArchiveWalk {
public:
    explicit ArchiveWalk(std::string top) : top_(std::move(top)) {}

    ArchiveFolderScan Run()
    {
        std::vector<PendingFolder> pending;
        // Enter cannot refuse the top, the set of seen folders being empty; a failure is reported
        // under the empty relative path, as ELOOP when errno holds nothing.
        if (FileHandle folder = OpenFolder(top_); folder.IsOpen() && Enter(folder.Fd()))
            pending.push_back({std::move(folder), ""});
        else
            Problem("", errno ? errno : ELOOP);
        while (!pending.empty()) {
            PendingFolder folder = std::move(pending.back());
            pending.pop_back();
            Read(std::move(folder), pending);
        }
        std::sort(scan_.archives.begin(), scan_.archives.end(),
                  [](const FoundArchive& a, const FoundArchive& b) { return a.relativePath < b.relativePath; });
        return std::move(scan_);
    }

private:
    // A folder is entered once: a bind mount of a folder into itself is
    // the one way round in circles without links.
    bool Enter(int fd)
    {
        struct stat facts {};
        if (::fstat(fd, &facts) != 0)
            return false;
        // Cleared so that refusing a folder already seen leaves no stale errno behind.
        errno = 0;
        return seen_.emplace(facts.st_dev, facts.st_ino).second;
    }

    void Problem(const std::string& relativePath, int error)
    {
        scan_.problems.push_back({relativePath, std::strerror(error)});
    }

    void Read(PendingFolder folder, std::vector<PendingFolder>& pending)
    {
        // fdopendir takes over the descriptor, so the handle is released just after and closedir
        // alone closes it; if fdopendir fails, the handle still closes it.
        DIR* listing = ::fdopendir(folder.handle.Fd());
        if (!listing) {
            Problem(folder.relativePath, errno);
            return;
        }
        const int fd = folder.handle.Release();  // the listing owns it now
        // errno is cleared before every readdir, here and after each Take, because a null return
        // means either the end or an error and only errno tells which; a failure inside Take would
        // otherwise look like a listing error.
        errno = 0;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                Take(fd, name, Joined(folder.relativePath, name), pending);
            errno = 0;
        }
        if (errno != 0)
            Problem(folder.relativePath, errno);
        ::closedir(listing);
    }

    void Take(int folder, const std::string& name, const std::string& relativePath, std::vector<PendingFolder>& pending)
    {
        struct stat facts {};
        // AT_SYMLINK_NOFOLLOW describes a link itself, which is neither a folder nor a regular
        // file, so links are neither walked nor taken as archives.
        if (::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            Problem(relativePath, errno);
            return;
        }
        if (S_ISDIR(facts.st_mode)) {
            // O_DIRECTORY and O_NOFOLLOW refuse the name if it stopped being a folder or became a
            // link since fstatat; a folder already entered is skipped without a problem.
            FileHandle below(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!below.IsOpen())
                Problem(relativePath, errno);
            else if (Enter(below.Fd()))
                pending.push_back({std::move(below), relativePath});
        } else if (S_ISREG(facts.st_mode) && IsArchiveName(name)) {
            scan_.archives.push_back({relativePath, top_ + "/" + relativePath});
        }
    }

    std::string top_;
    std::set<std::pair<dev_t, ino_t>> seen_;
    ArchiveFolderScan scan_;
};

}  // namespace

ArchiveFolderScan FindArchives(const std::string& path)
{
    return ArchiveWalk(path).Run();
}

LoadedArchive LoadArchive(const FoundArchive& found)
{
    LoadedCatalogue read = LoadCatalogue(found.path);
    if (read.catalogue)
        return {found, std::move(*read.catalogue), {}, std::move(read.notices)};
    return {found, std::nullopt, read.catalogue.Reason(), std::move(read.notices)};
}

namespace {

// The loaded archive is taken by value, so its catalogue is freed when this returns; entry sizes
// are summed in 64 bits.
ArchiveSummary Summary(LoadedArchive loaded)
{
    ArchiveSummary summary{std::move(loaded.where),   loaded.catalogue.has_value(), 0, 0,
                           std::move(loaded.problem), std::move(loaded.notices)};
    if (loaded.catalogue) {
        summary.entries = loaded.catalogue->Count();
        for (const TXArcFileHeader& entry : loaded.catalogue->Entries)
            summary.bytes += entry.Size;
    }
    return summary;
}

}  // namespace

std::vector<LoadedArchive> LoadArchives(const std::vector<FoundArchive>& archives, unsigned threads)
{
    std::vector<LoadedArchive> loaded(archives.size());
    InParallel(archives.size(), threads, [&](std::size_t i) { loaded[i] = LoadArchive(archives[i]); });
    return loaded;
}

std::vector<std::vector<std::uint8_t>> MarkMatchesInEach(const NamePattern& pattern,
                                                         const std::vector<LoadedArchive>& archives, unsigned threads)
{
    std::vector<std::vector<std::uint8_t>> marks(archives.size());
    InParallel(archives.size(), threads, [&](std::size_t i) {
        if (archives[i].catalogue)
            marks[i] = pattern.MarkMatches(*archives[i].catalogue);
    });
    return marks;
}

std::vector<ArchiveSummary> SummariseArchives(const std::vector<FoundArchive>& archives, unsigned threads,
                                              std::atomic<std::size_t>* read)
{
    std::vector<ArchiveSummary> summaries(archives.size());
    InParallel(archives.size(), threads, [&](std::size_t i) {
        summaries[i] = Summary(LoadArchive(archives[i]));
        // Counted only after the summary is stored and its catalogue freed.
        if (read)
            ++*read;
    });
    return summaries;
}

}  // namespace morvek
