#include "Verbosity.h"

#include "Progress.h"
#include "StandardOutput.h"
#include "TerminalText.h"

namespace morvek::cli {

void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity)
{
    auto* quiet = command.add_flag("-q,--quiet", verbosity.quiet, "No progress bar and no summary");
    command.add_flag("-v,--verbose", verbosity.verbose, "List every written file on stdout")->excludes(quiet);
}

void ListWrittenFile(const Verbosity& verbosity, std::string_view path)
{
    if (!verbosity.verbose)
        return;
    const ProgressPause pause;
    WriteOut(EscapeControlBytes(path) + "\n");
}

}  // namespace morvek::cli
