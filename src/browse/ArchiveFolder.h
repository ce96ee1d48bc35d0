#pragma once
// The archives of a game folder: every ".xarc" file below it (extension in
// any letter case), found without following symbolic links, so the walk
// stays inside the folder and cannot go round in a loop. Archives are named
// by their path relative to the folder, "/" between folders, and come in
// byte order of that path.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NamePattern.h"
#include "formats/xarc/XArc.h"

namespace morvek {

struct FoundArchive {
    std::string relativePath;  // "/" between folders
    std::string path;          // the folder's path joined with relativePath
};

// A place below the folder the walk could not enter or read.
struct FolderProblem {
    std::string relativePath;
    std::string reason;
};

struct ArchiveFolderScan {
    std::vector<FoundArchive> archives;  // by relativePath
    std::vector<FolderProblem> problems;
};

// Walks the folder at `path` (the path itself may pass through links: the
// user named it). An unreadable top folder is one problem with an empty
// relative path.
ArchiveFolderScan FindArchives(const std::string& path);

struct LoadedArchive {
    FoundArchive where;
    std::optional<TXArc> catalogue;  // none when it could not be read
    std::string problem;             // the reader's reason when there is none
    Notices notices;                 // what reading it had to tell
};

// Reads the catalogue of a found archive; one that cannot be read is kept
// with its reason.
LoadedArchive LoadArchive(const FoundArchive& found);

// LoadArchive for every found archive, on up to `threads` threads, in the
// order found.
std::vector<LoadedArchive> LoadArchives(const std::vector<FoundArchive>& archives, unsigned threads);

// The names `pattern` matches in each loaded archive, as MarkMatches marks
// them (nothing for an archive that could not be read), the archives
// shared among up to `threads` threads.
std::vector<std::vector<std::uint8_t>> MarkMatchesInEach(const NamePattern& pattern,
                                                         const std::vector<LoadedArchive>& archives, unsigned threads);

// What an overview of a folder shows of one archive: its number of entries
// and their bytes, or why it could not be read, and what reading it told.
// Its catalogue is let go at once, so that the next archive read on the
// same thread takes its memory again: a game's folder opens without holding
// every catalogue, and without the cost of fresh memory for each.
struct ArchiveSummary {
    FoundArchive where;
    bool readable = false;
    std::int32_t entries = 0;
    std::int64_t bytes = 0;
    std::string problem;  // the reader's reason when it could not be read
    Notices notices;
};

// The summary of every found archive, read on up to `threads` threads, in
// the order found. `read`, when given, counts the archives read so far, for
// whoever shows the progress.
std::vector<ArchiveSummary> SummariseArchives(const std::vector<FoundArchive>& archives, unsigned threads,
                                              std::atomic<std::size_t>* read = nullptr);

}  // namespace morvek
