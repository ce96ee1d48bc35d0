// The commands that change an archive: add, remove, rename, replace and
// import. Each plans all its changes first and writes nothing when one of
// them cannot be made; the archive is then written whole, beside its target,
// and renamed into place.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "ArchiveInput.h"
#include "Commands.h"
#include "StderrEvents.h"
#include "formats/ImportPicture.h"
#include "formats/xarc/ArchiveEditor.h"
#include "imaging/PictureReaders.h"

namespace morvek::cli {

namespace {

// The edit options of one command: which archive to change, where to write it, and whether a
// damaged catalogue or a read-only file may be changed. An empty outputPath writes the result back
// over the archive.
struct EditTarget {
    std::string archivePath;
    std::string outputPath;  // empty: the archive itself
    bool repair = false;
    bool force = false;
};

// An archive nobody may write to was made so on purpose.
bool ReadOnly(const std::string& path)
{
    // The mode bits 0222 are the write bits for owner, group and others, so only a file with none
    // of them set counts as read-only. When stat fails, for example on a missing file, this
    // returns false, and ArchiveEditor::Open is left to report the problem.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

using Plan = std::function<bool(ArchiveEditor&)>;

// Binds the options shared by every edit command to the fields of `target`, which must outlive
// parsing and the run.
void AddEditOptions(CLI::App& command, EditTarget& target)
{
    AddArchiveOption(command, target.archivePath, ArchiveUse::Edit);
    command.add_option("-o,--output", target.outputPath, "Write the changed archive here and keep the original");
    command.add_flag(
        "--repair", target.repair,
        "Edit an archive whose catalogue disagrees with its FilesCount: keep the entries listed, drop the rest");
    command.add_flag("--force", target.force, "Change an archive that is read-only");
}

// True when every step of `plan` was done and the archive written.
int RunEdit(const EditTarget& target, const GlobalOptions& global, const Plan& plan)
{
    // Held for the whole edit, from open through the write, with the AlwaysNo confirm policy.
    const CommandEvents events(global.logEvents, ConfirmPolicy::AlwaysNo);
    // The check applies only when writing over the archive itself. With --output the original is
    // left as it is, so its mode does not matter. --force skips the check.
    if (target.outputPath.empty() && !target.force && ReadOnly(target.archivePath)) {
        ReportError("'" + target.archivePath + "' is read-only; nothing was written (--force changes it anyway)");
        return 1;
    }
    // A damaged catalogue is this command's to refuse, so that it can say
    // how to go on.
    Notices told;
    // Opens with repair on every time, so that an archive with a damaged catalogue still opens.
    // The checks below then decide, from --repair, whether to go on.
    Result<ArchiveEditor> editor = ArchiveEditor::Open(target.archivePath, {.lock = true, .repair = true}, told);
    // Notices from opening are shown before the result is checked, so they appear even when the
    // open fails.
    Present(told);
    if (!editor) {
        ReportError(editor.Reason());
        return 1;
    }
    // CatalogueDamage gives a description only when the catalogue is damaged. `kept` is the number
    // of entries the catalogue lists, which is what a repair writes.
    if (const std::optional<std::string> damage = CatalogueDamage(editor->Catalogue())) {
        const std::string kept = std::to_string(editor->Catalogue().Count());
        if (!target.repair) {
            ReportError("the catalogue of '" + target.archivePath + "' is damaged: " + *damage +
                        "; nothing was written (--repair writes the " + kept + " entries listed and drops the rest)");
            return 1;
        }
        ReportError("repairing '" + target.archivePath + "': " + *damage + "; the " + kept +
                    " entries listed are kept and the rest is dropped");
    }
    // The plan runs before any write. When any of its steps fails, this returns here and the
    // archive on disk is left untouched.
    if (!plan(*editor))
        return 1;
    // The whole archive is written to one path: the --output path when given, else the archive's
    // own path.
    const Result<void> written = editor->WriteTo(target.outputPath.empty() ? target.archivePath : target.outputPath);
    if (written.Failed()) {
        ReportError(written.Reason());
        return 1;
    }
    // Every failure path above returns 1 and only this one returns 0, giving the command's exit
    // status.
    return 0;
}

// Reports a refused change; true when there was none.
bool Done(const Result<void>& problem)
{
    // Reports the reason of a failed step. The caller still decides whether the plan goes on.
    if (problem.Failed())
        ReportError(problem.Reason());
    return !problem.Failed();
}

// Looks up the entry and reports a missing name itself, so callers only test the optional.
std::optional<std::int32_t> FindEntry(const ArchiveEditor& editor, const std::string& name)
{
    const std::optional<std::int32_t> index = editor.Find(name);
    if (!index)
        ReportError("no entry named '" + name + "'");
    return index;
}

}  // namespace

// The options live in a shared_ptr because CLI11 stores pointers into them. The returned runner
// keeps them alive after this function returns. `global` is captured by reference, so it must
// outlive the runner.
CommandRunner AddAddCommand(CLI::App& app, const GlobalOptions& global)
{
    struct Options {
        EditTarget target;
        std::vector<std::string> files;
        std::string as;
        std::int32_t unknown = 0;
    };
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand("add", "Add files to an archive, each under its file name");
    AddEditOptions(*command, options->target);
    command->add_option("files", options->files, "The files to add")->required();
    command->add_option("--as", options->as, "The entry name for the one file given (\"\\\" or \"/\" between folders)");
    command->add_option("--unknown", options->unknown, "The new entries' Unknown figure (default 0)");
    // The --as check runs when the command line is parsed, before any archive is opened.
    command->callback([options] {
        if (!options->as.empty() && options->files.size() != 1)
            throw CLI::ValidationError("--as names one file only");
    });
    return [options, &global] {
        return RunEdit(options->target, global, [&](ArchiveEditor& editor) {
            bool all = true;
            for (const std::string& file : options->files) {
                // Without --as, the entry name is the file's last path component. For example,
                // "pics/a.xmg" becomes "a.xmg".
                const std::string name =
                    options->as.empty() ? std::filesystem::path(file).filename().string() : options->as;
                // Done is evaluated before `all`, so every file is tried and every failure is
                // reported. With three files where the second fails, all three are attempted, one
                // error is shown, and nothing is written.
                all = Done(editor.AddFile(name, file, options->unknown)) && all;
            }
            return all;
        });
    };
}

CommandRunner AddRemoveCommand(CLI::App& app, const GlobalOptions& global)
{
    struct Options {
        EditTarget target;
        std::vector<std::string> entries;
    };
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand("remove", "Remove entries from an archive");
    AddEditOptions(*command, options->target);
    command->add_option("entries", options->entries, "Entry names as listed")->required();
    return [options, &global] {
        return RunEdit(options->target, global, [&](ArchiveEditor& editor) {
            bool all = true;
            for (const std::string& name : options->entries) {
                const std::optional<std::int32_t> index = FindEntry(editor, name);
                // Each name is looked up in the editor as earlier removals have left it. A missing
                // name is reported by FindEntry, skips Done, and makes the plan fail without
                // stopping the loop.
                all = index && Done(editor.Remove(*index)) && all;
            }
            return all;
        });
    };
}

CommandRunner AddRenameCommand(CLI::App& app, const GlobalOptions& global)
{
    struct Options {
        EditTarget target;
        std::string entry;
        std::string newName;
    };
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand("rename", "Give an entry a new name");
    AddEditOptions(*command, options->target);
    command->add_option("entry", options->entry, "Entry name as listed")->required();
    command->add_option("newname", options->newName, "The new name (\"\\\" or \"/\" between folders)")->required();
    return [options, &global] {
        return RunEdit(options->target, global, [&](ArchiveEditor& editor) {
            const std::optional<std::int32_t> index = FindEntry(editor, options->entry);
            // Rename is reached only when the entry exists.
            return index && Done(editor.Rename(*index, options->newName));
        });
    };
}

CommandRunner AddReplaceCommand(CLI::App& app, const GlobalOptions& global)
{
    struct Options {
        EditTarget target;
        std::string entry;
        std::string file;
    };
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand("replace", "Replace an entry's bytes by a file's");
    AddEditOptions(*command, options->target);
    command->add_option("entry", options->entry, "Entry name as listed")->required();
    command->add_option("file", options->file, "The file whose bytes the entry takes")->required();
    return [options, &global] {
        return RunEdit(options->target, global, [&](ArchiveEditor& editor) {
            const std::optional<std::int32_t> index = FindEntry(editor, options->entry);
            // ReplaceWithFile is reached only when the entry exists.
            return index && Done(editor.ReplaceWithFile(*index, options->file));
        });
    };
}

CommandRunner AddImportCommand(CLI::App& app, const GlobalOptions& global)
{
    struct Options {
        EditTarget target;
        std::string entry;
        std::string picture;
        ImportSettings settings;
    };
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand("import", "Put a PNG, JPEG or BMP picture into an .xmg or .tm entry");
    AddEditOptions(*command, options->target);
    command->add_option("entry", options->entry, "Entry name as listed")->required();
    command->add_option("picture", options->picture, "The picture file")->required();
    // The image number applies to .tm entries only and selects which image in that entry is
    // replaced.
    command->add_option("--image", options->settings.imageNumber, "For .tm: the image number to replace (default 1)");
    command->add_flag("--lossy", options->settings.lossy, "For .xmg: smaller, with colours close to the picture's");
    // The flag takes no value. Giving it sets the shared-palette choice to Keep, and without it
    // the setting keeps its default.
    command->add_flag_callback(
        "--keep-palette", [options] { options->settings.sharedPalette = SharedPalette::Keep; },
        "For .tm: keep a palette other images share and draw the picture in its colours, instead of choosing "
        "it again for all of them");
    return [options, &global] {
        return RunEdit(options->target, global, [&](ArchiveEditor& editor) {
            // The entry is looked up first, so a wrong name fails before the picture file is read.
            const std::optional<std::int32_t> index = FindEntry(editor, options->entry);
            if (!index)
                return false;
            // A picture that cannot be read is reported here, and the plan fails before the editor
            // is touched.
            const Result<std::unique_ptr<Bitmap>> picture = ReadPicture(options->picture);
            if (!picture) {
                ReportError(picture.Reason());
                return false;
            }
            Notices told;
            // `**picture` unwraps the Result and then the unique_ptr to reach the Bitmap. The
            // notices are shown before the outcome is judged, so they appear whether or not the
            // import succeeds.
            const Result<void> problem = ImportPicture(editor, *index, **picture, options->settings, told);
            Present(told);
            return Done(problem);
        });
    };
}

}  // namespace morvek::cli
