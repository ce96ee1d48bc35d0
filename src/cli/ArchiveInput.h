#pragma once
// The archive a command reads: its ARCHIVE argument, and the one entry a
// selection names, read as the window's previews read it.

#include <initializer_list>
#include <string>

#include <CLI/CLI.hpp>

#include "_MyFunc/Streams.h"
#include "formats/EntryKind.h"

namespace morvek::cli {

struct EntrySelection;

// The ARCHIVE positional every command takes.
void AddArchiveOption(CLI::App& command, std::string& path);

// Copies the one entry the selection names into `bytes` when it is of one
// of the kinds given (`kindsText` names them in the report otherwise).
// False after a report: the archive's catalogue cannot be read, the
// selection names no single entry, or the entry cannot be copied.
bool ReadOneEntry(const std::string& archivePath, const EntrySelection& selection,
                  std::initializer_list<EntryKind> kinds, const std::string& kindsText, EntryKind& kind,
                  TMemoryStream& bytes);

}  // namespace morvek::cli
