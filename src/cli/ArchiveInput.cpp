#include "ArchiveInput.h"

#include <algorithm>

#include "EntrySelection.h"
#include "StderrEvents.h"
#include "formats/xarc/Extract.h"

namespace morvek::cli {

void AddArchiveOption(CLI::App& command, std::string& path)
{
    command.add_option("archive", path, "The .xarc archive")->required();
}

bool ReadOneEntry(const std::string& archivePath, const EntrySelection& selection,
                  std::initializer_list<EntryKind> kinds, const std::string& kindsText, EntryKind& kind,
                  TMemoryStream& bytes)
{
    const Result<TXArc> archive = LoadCatalogue(archivePath);
    if (!archive) {
        ReportError(archive.Reason());
        return false;
    }
    const std::optional<std::int32_t> index = selection.ResolveOne(*archive);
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
