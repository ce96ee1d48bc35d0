/*
 * Open, Show and OpenSaved all end in Read, which shows the loader's notices, refuses a file whose
 * catalogue was neither read whole nor in part, and otherwise puts the new catalogue, path and
 * plan in place before emitting opened. Only OpenSaved keeps the plan's steps. ShowPlanned swaps
 * in the plan's catalogue between aboutToChange and changed. PagesOf serves an entry from the
 * archive file, or from the plan's unsaved bytes, and BytesOf reads those pages whole.
 */
#include "OpenedArchive.h"

#include <utility>

#include "_MyFunc/UserEvents.h"

namespace morvek::app {

OpenedArchive::OpenedArchive(QObject* parent) : QObject(parent) {}

OpenedArchive::~OpenedArchive() = default;

bool OpenedArchive::Open(const std::string& path)
{
    return Show(path, LoadCatalogue(path));
}

bool OpenedArchive::Show(const std::string& path, LoadedCatalogue loaded)
{
    return Read(path, std::move(loaded), Steps::StartAfresh);
}

bool OpenedArchive::OpenSaved(const std::string& path)
{
    return Read(path, LoadCatalogue(path), Steps::Keep);
}

bool OpenedArchive::Read(const std::string& path, LoadedCatalogue loaded, Steps steps)
{
    Present(loaded.notices);
    // A refused file returns before closing is emitted, so the archive shown, its path and its
    // plan stay untouched.
    if (!loaded.catalogue && !loaded.partlyRead) {
        Beep();
        ShowMessage(loaded.catalogue.Reason());
        return false;
    }
    if (IsOpen())
        Q_EMIT closing(true);
    // A full catalogue wins over a partly read one; the check above makes sure one of the two is
    // there.
    catalogue_ = loaded.catalogue ? std::move(*loaded.catalogue) : std::move(*loaded.partlyRead);
    path_ = path;
    if (steps == Steps::Keep)
        editing_.ArchiveReadAgain(path_, catalogue_.Count(), catalogue_.Stamp);
    else
        editing_.ArchiveOpened(path_, catalogue_.Count());
    Q_EMIT opened();
    return true;
}

void OpenedArchive::ShowPlanned()
{
    TXArc planned = editing_.PlannedCatalogue();
    Q_EMIT aboutToChange();
    catalogue_ = std::move(planned);
    Q_EMIT changed();
}

Result<EntryPages> OpenedArchive::PagesOf(std::int32_t entry) const
{
    if (!editing_.HoldsUnsavedBytes(entry))
        return EntryPages::Open(path_, catalogue_, entry);
    Result<std::string> planned = editing_.PlannedBytes(entry);
    if (!planned)
        return Result<EntryPages>::Failure(planned.Reason());
    return EntryPages::Holding(std::move(*planned));
}

Result<std::string> OpenedArchive::BytesOf(std::int32_t entry) const
{
    const Result<EntryPages> pages = PagesOf(entry);
    if (!pages)
        return Result<std::string>::Failure(pages.Reason());
    std::string bytes(static_cast<std::size_t>(pages->Size()), '\0');
    const std::span<std::uint8_t> whole(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    // A short read fails the whole call rather than handing back bytes padded with zeros.
    if (pages->ReadAt(0, whole) != bytes.size())
        return Result<std::string>::Failure("The entry cannot be read whole.");
    return bytes;
}

void OpenedArchive::Close()
{
    if (!IsOpen())
        return;
    Q_EMIT closing(false);
    catalogue_ = TXArc();
    path_.clear();
    editing_ = ArchiveEditing();
}

}  // namespace morvek::app
