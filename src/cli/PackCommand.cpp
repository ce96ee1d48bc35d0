#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Commands.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "StderrEvents.h"
#include "Verbosity.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"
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

std::int32_t EntrySize(const fs::path& file)
{
    const std::uintmax_t size = fs::file_size(file);
    if (size > static_cast<std::uintmax_t>(INT32_MAX))
        throw std::runtime_error("'" + file.string() + "' is too large for an archive entry (2 GiB at most)");
    return static_cast<std::int32_t>(size);
}

// Files below `folder`, each folder's children in sorted order, named by
// their path below the folder given (`prefix`) with "\" between folders.
void CollectFolder(const fs::path& folder, const std::string& prefix, std::vector<PackItem>& items)
{
    std::vector<fs::directory_entry> children{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& child : children) {
        const std::string name = prefix + child.path().filename().string();
        if (child.is_directory() && !child.is_symlink())
            CollectFolder(child.path(), name + '\\', items);
        else if (child.is_regular_file())
            items.push_back({child.path(), {name, EntrySize(child.path())}});
    }
}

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
    const std::vector<PackItem> items = CollectInputs(options.inputs);
    std::vector<XArcEntrySpec> entries;
    entries.reserve(items.size());
    for (const PackItem& item : items)
        entries.push_back(item.entry);

    if (options.outputPath == "-") {
        if (!BinaryOutputAllowed("an archive"))
            return 2;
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
    TFileStream out = TFileStream::Create(options.outputPath);
    WriteArchive(out, items, entries, options.verbosity);
    return 0;
}

}  // namespace

CommandRunner AddPackCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<PackOptions>();
    auto* command = app.add_subcommand("pack", "Write an archive of files and folders (folders walked in sorted order)");
    command->add_option("-o,--output", options->outputPath, "The archive to write; - for stdout")->type_name("OUT.xarc")->required();
    command->add_option("inputs", options->inputs, "Files and folders to store")->type_name("FILE|DIR")->required();
    AddVerbosityOptions(*command, options->verbosity);
    return [options, &global] { return RunPack(*options, global); };
}

}  // namespace morvek::cli
