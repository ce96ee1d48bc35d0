#include "ArchiveInput.h"

#include <algorithm>

#include "EntrySelection.h"
#include "StderrEvents.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

void AddArchiveOption(CLI::App& command, std::string& path)
{
    command.add_option("archive", path, "The .xarc archive")->type_name("ARCHIVE")->required();
}

std::optional<TXArc> ReadCatalogue(const std::string& archivePath)
{
    Result<TXArc> archive = LoadCatalogue(archivePath);
    if (!archive) {
        ReportError(archive.Reason());
        return std::nullopt;
    }
    return std::move(*archive);
}

std::optional<std::int32_t> ChooseEntry(const TXArc& archive, const OneEntry& entry)
{
    const std::optional<std::int32_t> index = entry.Resolve(archive);
    if (index)
        SetMessageEntry(archive.FileName(static_cast<std::size_t>(*index)));
    return index;
}

bool ReadOneEntry(const std::string& archivePath, const OneEntry& entry, std::initializer_list<EntryKind> kinds,
                  const std::string& kindsText, EntryKind& kind, TMemoryStream& bytes)
{
    const std::optional<TXArc> archive = ReadCatalogue(archivePath);
    if (!archive)
        return false;
    const std::optional<std::int32_t> index = ChooseEntry(*archive, entry);
    if (!index)
        return false;
    const std::string_view name = archive->FileName(static_cast<std::size_t>(*index));
    kind = KindOfEntry(name);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        ReportError("'" + std::string(name) + "' is not " + kindsText + " entry");
        return false;
    }
    return ExtractForPreview(archivePath, *index, *archive, bytes);
}

}  // namespace morvek::cli
