/*
 * Adds the pack subcommand, which writes an archive of the given files and folders. RunPack checks
 * that the output is apart from the inputs, collects the files with their sizes into PackItems,
 * and rejects names that extraction would refuse or merge; nothing is written before these checks
 * pass. For standard output, the catalogue and contents go through a stream. For a file, they go
 * to a temporary file in the target's folder, and Commit puts that file in place only after every
 * entry is copied.
 */
#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "Commands.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "Verbosity.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/Streams.h"
#include "formats/xarc/EntryNames.h"
#include "formats/xarc/XArcWriter.h"

namespace morvek::cli {

namespace fs = std::filesystem;

namespace {

struct PackOptions {
    std::string outputPath;
    std::vector<std::string> inputs;
    Verbosity verbosity;
};

struct PackItem {
    fs::path source;
    XArcEntrySpec entry;
};

// Sizes are read while inputs are collected and go into the catalogue before any content is
// copied. Each file is later copied for exactly this many bytes.
std::int32_t EntrySize(const fs::path& file)
{
    const std::uintmax_t size = fs::file_size(file);
    // Entry sizes are int32_t, so 2147483647 bytes is the largest that fits. A larger file stops
    // the pack before anything is written.
    if (size > static_cast<std::uintmax_t>(INT32_MAX))
        throw std::runtime_error("'" + file.string() + "' is too large for an archive entry (2 GiB at most)");
    return static_cast<std::int32_t>(size);
}

// Files below `folder`, each folder's children in sorted order, named by
// their path below the folder given (`prefix`) with "\" between folders.
// Links are not followed: what a packed folder holds is what lies in it.
void CollectFolder(const fs::path& folder, const std::string& prefix, std::vector<PackItem>& items)
{
    // All children are read first so they can be sorted by filename. This gives the same entry
    // order on every run, whatever order the directory listing yields.
    std::vector<fs::directory_entry> children{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& child : children) {
        const std::string name = prefix + child.path().filename().string();
        // symlink_status describes a link itself, so a link to a file or folder is neither
        // directory nor regular and is skipped. Sockets, devices and other kinds are skipped too.
        const fs::file_type type = child.symlink_status().type();
        if (type == fs::file_type::directory)
            CollectFolder(child.path(), name + '\\', items);
        else if (type == fs::file_type::regular)
            items.push_back({child.path(), {name, EntrySize(child.path())}});
    }
}

// Inputs are taken in the order given. A folder contributes its contents, named relative to itself
// without the folder's own name, while a file is stored under its bare filename. A top-level input
// that is a link is looked through, unlike links found inside folders.
std::vector<PackItem> CollectInputs(const std::vector<std::string>& inputs)
{
    std::vector<PackItem> items;
    for (const std::string& input : inputs) {
        const fs::path path(input);
        if (fs::is_directory(path))
            CollectFolder(path, {}, items);
        else if (fs::is_regular_file(path))
            items.push_back({path, {path.filename().string(), EntrySize(path)}});
        else
            throw std::runtime_error("'" + input + "' is neither a file nor a folder");
    }
    return items;
}

// Names that extraction would refuse, or that two entries would share once
// extracted ("/" and "\" alike, letter case folded as on most disks).
void CheckNames(const std::vector<PackItem>& items)
{
    // Maps each extracted-name key to the name that first claimed it, so the error can quote both
    // entries. The pointers stay valid because items is not changed during the loop.
    std::unordered_map<std::string, const std::string*> taken;
    for (const PackItem& item : items) {
        if (const std::optional<std::string> problem = EntryNameProblem(item.entry.Name))
            throw std::runtime_error("'" + item.source.string() + "' cannot be stored as '" + item.entry.Name +
                                     "': " + *problem);
        // emplace leaves an existing key untouched and returns added as false, with at pointing at
        // the earlier entry's name.
        const auto [at, added] = taken.emplace(ExtractedNameKey(item.entry.Name), &item.entry.Name);
        if (!added)
            throw std::runtime_error("'" + item.entry.Name + "' and '" + *at->second +
                                     "' would be extracted to one file; rename one of them");
    }
}

// The archive written must not be one of the files it stores, nor lie in a
// folder being packed: it would be read while it is being replaced.
void CheckOutputApart(const fs::path& output, const std::vector<std::string>& inputs)
{
    std::error_code error;
    // weakly_canonical resolves as much of the path as exists, so an output that has not been
    // created yet still compares by its full location.
    const fs::path outputFile = fs::weakly_canonical(output, error);
    for (const std::string& input : inputs) {
        fs::path folder = fs::weakly_canonical(input, error);
        if (!folder.has_filename())
            folder = folder.parent_path();  // "dir/" names the folder too
        // equivalent compares files rather than spellings, so another path or a hard link to an
        // input is still caught. It is only asked when the output exists.
        if (fs::exists(output) && fs::equivalent(output, input, error))
            throw std::runtime_error("the output '" + output.string() + "' is one of the inputs");
        if (!fs::is_directory(input))
            continue;
        // The output lies inside a folder when all of the folder's components match the start of
        // the output path. Components are compared whole: for folder /a/b, output /a/b/c.xarc
        // matches, but /a/bc.xarc does not.
        const auto [end, _] = std::mismatch(folder.begin(), folder.end(), outputFile.begin(), outputFile.end());
        if (end == folder.end())
            throw std::runtime_error("the output '" + output.string() + "' lies inside the packed folder '" + input +
                                     "'");
    }
}

// The archive on a stream that cannot be renamed into place: standard output.
void WriteArchive(TStream& out, const std::vector<PackItem>& items, const std::vector<XArcEntrySpec>& entries,
                  const Verbosity& verbosity)
{
    WriteXArcCatalogue(out, entries);
    Progress progress(static_cast<std::int64_t>(items.size()), !verbosity.quiet);
    for (const PackItem& item : items) {
        TFileStream source = TFileStream::OpenRead(item.source.string());
        out.CopyFrom(source, item.entry.Size);
        ListWrittenFile(verbosity, item.entry.Name);
        progress.Advance(item.entry.Size);
    }
}

int RunPack(const PackOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    // "-" means standard output, and then none of the file-path checks apply.
    const bool toStandardOutput = options.outputPath == "-";
    // Through a link, the file it leads to is the archive.
    const fs::path output = toStandardOutput ? fs::path() : LinkTarget(options.outputPath);
    if (!toStandardOutput)
        CheckOutputApart(output, options.inputs);
    // Inputs are collected and checked before anything is opened for writing, so a bad input or
    // name leaves no output behind.
    const std::vector<PackItem> items = CollectInputs(options.inputs);
    CheckNames(items);
    std::vector<XArcEntrySpec> entries;
    entries.reserve(items.size());
    for (const PackItem& item : items)
        entries.push_back(item.entry);

    if (toStandardOutput) {
        if (!BinaryOutputAllowed("an archive"))
            return 2;
        // With -o - the listing that -v prints would be mixed into the archive bytes on standard
        // output, so the combination is refused before writing.
        if (options.verbosity.verbose) {
            ReportError("-v lists on standard output, which carries the archive with -o -");
            return 2;
        }
        StandardOutputStream out;
        try {
            WriteArchive(out, items, entries, options.verbosity);
        } catch (const EWriteError&) {
            return 1;  // reported once the command is done
        }
        return 0;
    }

    // The whole catalogue is built before the file is created. When no value comes back, the entry
    // sizes overflowed, and this is reported as EIntOverflow.
    const std::optional<std::string> catalogue = XArcCatalogueBytes(entries);
    if (!catalogue)
        throw EIntOverflow();
    // Written beside the target and renamed over it once whole: any failure
    // leaves an archive that was there as it was.
    const FileHandle folder = OpenFolder(output.has_parent_path() ? output.parent_path().string() : ".");
    if (!folder.IsOpen())
        throw EFCreateError(options.outputPath, errno);
    // The name is looked up relative to the opened folder's descriptor, so this check and the
    // later creation refer to the same folder. Anything other than nothing or a regular file at
    // that name is refused.
    const NodeKind there = NodeAt(folder.Fd(), output.filename().string()).kind;
    if (there != NodeKind::Absent && there != NodeKind::RegularFile)
        throw std::runtime_error("'" + options.outputPath + "' is not a regular file; nothing was written");
    RemoveStaleTemporaries(folder.Fd());
    AtomicFile out(folder.Fd(), output.filename().string());
    // Open and Commit return an errno-style code, which is zero on success.
    if (const int error = out.Open())
        throw EFCreateError(options.outputPath, error);
    int error = 0;
    if (!WriteAll(out.Fd(), reinterpret_cast<const std::uint8_t*>(catalogue->data()), catalogue->size(), error))
        throw EFWriteError(options.outputPath, error);
    Progress progress(static_cast<std::int64_t>(items.size()), !options.verbosity.quiet);
    for (const PackItem& item : items) {
        const TFileStream source = TFileStream::OpenRead(item.source.string());
        // Exactly the size recorded in the catalogue is copied from offset 0. A file that has
        // shrunk since it was measured would make the catalogue wrong, so it stops the pack before
        // Commit.
        const CopyResult copy = CopyFileRange(source.Fd(), 0, item.entry.Size, out.Fd());
        if (copy.status == CopyStatus::SourceEnded)
            throw std::runtime_error("'" + item.source.string() + "' became shorter while it was packed");
        if (copy.status == CopyStatus::ReadFailed)
            throw EReadError();
        if (copy.status != CopyStatus::Done)
            throw EFWriteError(options.outputPath, copy.error);
        ListWrittenFile(options.verbosity, item.entry.Name);
        progress.Advance(item.entry.Size);
    }
    // Only here does the new archive take the target's place. Every throw before this line leaves
    // the target as it was.
    if (const int commitError = out.Commit())
        throw EFWriteError(options.outputPath, commitError);
    return 0;
}

}  // namespace

CommandRunner AddPackCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<PackOptions>();
    auto* command =
        app.add_subcommand("pack", "Write an archive of files and folders (folders walked in sorted order)");
    command->add_option("-o,--output", options->outputPath, "The archive to write; - for stdout")
        ->type_name("OUT.xarc")
        ->required();
    command->add_option("inputs", options->inputs, "Files and folders to store")->type_name("FILE|DIR")->required();
    AddVerbosityOptions(*command, options->verbosity);
    return [options, &global] { return RunPack(*options, global); };
}

}  // namespace morvek::cli
