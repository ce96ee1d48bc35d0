/*
 * Adds the mount subcommand, which serves one archive, or every archive found below a folder, as
 * read-only files. RunMount stats the source to choose between the two cases and loads the
 * catalogues into MountSource values. It then builds a MountTree from them, optionally adding PNG
 * conversions of pictures, and hands the tree to ServeMount. Each step that fails reports its
 * reason and makes the command return 1.
 */
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "ArchiveInput.h"
#include "Commands.h"
#include "OrderedPool.h"
#include "StderrEvents.h"
#include "_MyFunc/Errors.h"
#include "_MyFunc/UserEvents.h"
#include "browse/ArchiveFolder.h"
#include "imaging/PictureWriters.h"
#include "mount/FuseMount.h"
#include "mount/MountTree.h"

namespace morvek::cli {

namespace {

struct MountOptions {
    std::string source;
    std::string mountPoint;
    std::string pictures;
    bool foreground = false;
};

// Every readable archive below the folder, one folder each; what cannot be
// read is reported and left out.
std::vector<mount::MountSource> FolderSources(const std::string& folder)
{
    const ArchiveFolderScan scan = FindArchives(folder);
    for (const FolderProblem& problem : scan.problems)
        ReportError("'" + (problem.relativePath.empty() ? folder : problem.relativePath) + "': " + problem.reason);
    // Archives are loaded on BatchThreads() threads. Their notices are presented only after all
    // have loaded, archive by archive in the order of this vector.
    std::vector<LoadedArchive> archives = LoadArchives(scan.archives, BatchThreads());
    // What the readers told comes first, as it did while they read.
    for (const LoadedArchive& loaded : archives)
        Present(loaded.notices);
    std::vector<mount::MountSource> sources;
    for (LoadedArchive& loaded : archives) {
        // An archive whose catalogue could not be read is reported and skipped, so the mount goes
        // on with the others.
        if (loaded.catalogue)
            sources.push_back({loaded.where.relativePath, loaded.where.path, std::move(*loaded.catalogue)});
        else
            ReportError("'" + loaded.where.relativePath + "': " + loaded.problem);
    }
    return sources;
}

int RunMount(const MountOptions& options, const GlobalOptions& global)
{
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    // This holds the source's stat. Its mode picks folder or archive, and its st_mtim is passed to
    // the tree builder.
    struct stat source {};
    if (::stat(options.source.c_str(), &source) != 0) {
        ReportError(EFOpenError(options.source, errno).what());
        return 1;
    }
    std::vector<mount::MountSource> sources;
    if (S_ISDIR(source.st_mode)) {
        sources = FolderSources(options.source);
    } else {
        std::optional<TXArc> catalogue = ReadCatalogue(options.source);
        if (!catalogue)
            return 1;
        // A single archive gets an empty relative name, while archives found in a folder are named
        // by their path below it.
        sources.push_back({"", options.source, std::move(*catalogue)});
    }
    mount::MountSettings settings;
    // The option's check accepts only "png", so an empty value leaves settings.pictures unset and
    // no picture files are added.
    if (options.pictures == "png")
        settings.pictures = [](const Bitmap& picture) { return EncodePicture(picture, PictureFormat::Png); };
    Result<std::unique_ptr<mount::MountTree>> tree =
        mount::MountTree::Build(std::move(sources), std::move(settings), source.st_mtim);
    if (!tree) {
        ReportError(tree.Reason());
        return 1;
    }
    // ServeMount returns a message only when serving fails. Returning none ends the command with
    // 0.
    if (const std::optional<std::string> problem =
            mount::ServeMount(**tree, {options.mountPoint, options.foreground})) {
        ReportError(*problem);
        return 1;
    }
    return 0;
}

}  // namespace

CommandRunner AddMountCommand(CLI::App& app, const GlobalOptions& global)
{
    auto options = std::make_shared<MountOptions>();
    auto* command = app.add_subcommand("mount", "Show an archive, or a folder of archives, as read-only files");
    command->add_option("source", options->source, "The .xarc archive, or a folder: one folder per archive below it")
        ->type_name("ARCHIVE|FOLDER")
        ->required();
    command->add_option("mountpoint", options->mountPoint, "The empty folder to mount on")
        ->type_name("MOUNTPOINT")
        ->required();
    // The validator accepts a value by returning an empty string and rejects anything other than
    // "png" by returning a message.
    command->add_option("--pictures", options->pictures, "Add a PNG file beside each .xmg and each .tm image")
        ->type_name("png")
        ->check(CLI::Validator(
            [](const std::string& value) { return value == "png" ? std::string() : "'" + value + "' is not png"; },
            ""));
    command->add_flag("-f,--foreground", options->foreground,
                      "Stay in the foreground; Ctrl-C unmounts (else: fusermount3 -u MOUNTPOINT)");
    return [options, &global] { return RunMount(*options, global); };
}

}  // namespace morvek::cli
