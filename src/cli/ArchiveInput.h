#pragma once
// The archive a command reads: its ARCHIVE argument, and the one entry a
// selection names, read as the window's previews read it.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "_MyFunc/Streams.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/XArc.h"

namespace morvek::cli {

struct OneEntry;

enum class ArchiveUse { Read, Edit };

// The ARCHIVE positional every command takes. An archive that is only read
// may be "-" (standard input) or a pipe: see SpoolPipedArchives.
void AddArchiveOption(CLI::App& command, std::string& path, ArchiveUse use = ArchiveUse::Read,
                      const std::string& name = "archive", const std::string& description = "The .xarc archive");

// The ARCHIVE... positional of a command that reads several archives.
void AddArchivesOption(CLI::App& command, std::vector<std::string>& paths);

// Once the command line is parsed: every archive to read that is "-" or a
// pipe is read once into an unnamed temporary file, and its path becomes
// that file's, so that the readers can seek in it; nothing of it outlives
// the process. Throws with the reason when that cannot be done.
void SpoolPipedArchives();

// The archive as the user named it, for reports: "-" or the pipe's path
// for a spooled one.
std::string ArchiveShownAs(const std::string& path);

// The archive's catalogue, or nothing after a report.
std::optional<TXArc> ReadCatalogue(const std::string& archivePath);

// The entry the selection names; messages from here on are about it.
// Nothing after a report.
std::optional<std::int32_t> ChooseEntry(const TXArc& archive, const OneEntry& entry);

// Copies the one entry the selection names into `bytes` when it is of one
// of the kinds given (`kindsText` names them in the report otherwise). With
// no entry named, `archivePath` is a loose entry file, read whole as the
// kind its name gives.
// False after a report: the archive's catalogue cannot be read, the
// selection names no entry, or the entry cannot be copied.
bool ReadOneEntry(const std::string& archivePath, const OneEntry& entry, std::initializer_list<EntryKind> kinds,
                  const std::string& kindsText, EntryKind& kind, TMemoryStream& bytes);

}  // namespace morvek::cli
