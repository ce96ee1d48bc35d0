#pragma once
// The subcommands of morvek. Each registers its options on the parsed
// command line and hands back what runs it; a runner returns the exit status
// (0 all went well, 1 something failed; usage errors exit 2 before any runs).

#include <functional>
#include <initializer_list>
#include <string>

#include <CLI/CLI.hpp>

#include "_MyFunc/Streams.h"
#include "formats/EntryKind.h"
#include "formats/xarc/XArc.h"

namespace morvek::cli {

struct GlobalOptions {
    bool logEvents = false;
};

using CommandRunner = std::function<int()>;

CommandRunner AddListCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddExtractCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddPackCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddTextCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddRenderCommand(CLI::App& app, const GlobalOptions& global);
CommandRunner AddConvertCommand(CLI::App& app, const GlobalOptions& global);

// The ARCHIVE positional every command takes.
void AddArchiveOption(CLI::App& command, std::string& path);

// Reads an archive's catalogue or raises an error that says why it could not.
TXArc LoadArchive(const std::string& path);

// The one entry a selection names, read as the window's previews read it,
// when it is of one of the kinds given (`kindsText` names them in the
// report otherwise). False after a report.
struct EntrySelection;
bool ReadOneEntry(const std::string& archivePath, const EntrySelection& selection,
                  std::initializer_list<EntryKind> kinds, const std::string& kindsText, EntryKind& kind,
                  TMemoryStream& bytes);

// Reports a failure on stderr as "morvek: TEXT".
void ReportError(const std::string& text);

}  // namespace morvek::cli
