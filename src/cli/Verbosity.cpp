/*
 * Registers the output-folder and quiet/verbose options that folder-writing commands share, and
 * prints each written path when verbose.
 */
#include "Verbosity.h"

#include "Progress.h"
#include "StandardOutput.h"
#include "TerminalText.h"

namespace morvek::cli {

void AddOutputFolderOption(CLI::App& command, std::string& folder)
{
    const std::string name = command.get_name();
    command.add_option("-o,--output", folder, "Destination folder (created when missing)")
        ->type_name("DIR")
        ->required()
        ->check(CLI::Validator(
            [name](const std::string& value) -> std::string {
                // Only the exact value "-" is refused; its message names the command, adds a
                // pointer to cat for extract, and shows that './-' still reaches a folder named
                // '-'.
                if (value != "-")
                    return {};
                return name + " writes files into a folder, not to standard output" +
                       (name == "extract" ? ": use 'morvek cat ARCHIVE ENTRY' for one entry's bytes" : "") +
                       " (a folder named '-': -o ./-)";
            },
            "", "not -"));
}

void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity)
{
    auto* quiet = command.add_flag("-q,--quiet", verbosity.quiet, "No progress bar and no summary");
    // excludes makes giving both -q and -v a parse error.
    command.add_flag("-v,--verbose", verbosity.verbose, "List every written file on stdout")->excludes(quiet);
}

void ListWrittenFile(const Verbosity& verbosity, std::string_view path)
{
    if (!verbosity.verbose)
        return;
    // The progress bar is paused while the line is written, and the path is escaped because it may
    // hold an archive entry's name.
    const ProgressPause pause;
    WriteOut(EscapeControlBytes(path) + "\n");
}

}  // namespace morvek::cli
