/*
 * Helpers the subcommands share: an error line on stderr prefixed "morvek: ", the required
 * "archive" positional, loading a catalogue or throwing, and reading the one selected entry for
 * preview once its kind is accepted.
 */
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "Commands.h"
#include "EntrySelection.h"
#include "_MyFunc/Streams.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

void ReportError(const std::string& text)
{
    std::fprintf(stderr, "morvek: %s\n", text.c_str());
}

void AddArchiveOption(CLI::App& command, std::string& path)
{
    command.add_option("archive", path, "The .xarc archive")->required();
}

TXArc LoadArchive(const std::string& path)
{
    // Opening first turns a missing or unreadable file into an error that
    // names the reason.
    TFileStream::OpenRead(path);
    TXArc archive;
    if (!ReadXArc(path, archive))
        throw std::runtime_error("cannot read the catalogue of '" + path + "'");
    return archive;
}

bool ReadOneEntry(const std::string& archivePath, const EntrySelection& selection,
                  std::initializer_list<EntryKind> kinds, const std::string& kindsText, EntryKind& kind,
                  TMemoryStream& bytes)
{
    const TXArc archive = LoadArchive(archivePath);
    const std::optional<std::int32_t> index = selection.ResolveOne(archive);
    // False when the selection does not come down to a single entry; nothing is extracted then.
    if (!index)
        return false;
    const std::string_view name = archive.FileName(static_cast<std::size_t>(*index));
    kind = KindOfEntry(name);
    // The kind is checked before any bytes are read. kindsText follows "is not", so it carries its
    // own article: "a picture" gives "'x.tm' is not a picture entry".
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        ReportError("'" + std::string(name) + "' is not " + kindsText + " entry");
        return false;
    }
    return ExtractForPreview(archivePath, *index, archive, bytes);
}

}  // namespace morvek::cli
