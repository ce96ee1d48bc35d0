/*
 * Turns a list of entry numbers into drag or clipboard data whose files are written only on the
 * first read. DataFor gives the data a weak pointer to the shared State and the current
 * generation. On read, the data checks that the State still exists and that ArchiveChanged has not
 * raised the generation since, and only then does State::Deliver make the temporary folder if
 * needed and extract each entry into it. RemoveFiles drops the folder, and the next delivery makes
 * a new one.
 */
#include "EntryDragOut.h"

#include "_MyFunc/UserEvents.h"
#include "document/OpenedArchive.h"
#include "formats/xarc/Extract.h"
#include "qtsupport/QtPaths.h"

namespace morvek::app {

struct EntryDragOut::State {
    const OpenedArchive& archive;
    std::unique_ptr<QTemporaryDir> folder;
    // Raised by each ArchiveChanged; data made under an older value delivers nothing.
    int generation = 0;

    // Writes the entries now and gives the files written.
    QList<QUrl> Deliver(const std::vector<std::int32_t>& entries)
    {
        // The folder is made on first delivery. If that fails, a message is shown and the empty
        // list means the data offers no files.
        if (!folder) {
            Result<std::unique_ptr<QTemporaryDir>> made = PrivateTemporaryFolder(QStringLiteral("morvek-extractor"));
            if (!made) {
                ShowMessage("Error. No temporary folder for the dragged entries: " + made.Reason());
                return {};
            }
            folder = std::move(*made);
        }
        const std::string destination = FromQtPath(folder->path());
        const TXArc& catalogue = archive.Catalogue();
        // With ReplaceAll, dragging the same entry again overwrites the copy written earlier in
        // the same folder.
        EntryExtractor extractor(catalogue, archive.Path(), destination,
                                 {.createFolders = true, .replace = ReplacePolicy::ReplaceAll});
        QList<QUrl> files;
        for (std::int32_t entry : entries) {
            const ExtractResult result = extractor.Extract(entry);
            Present(result.notices);
            // Only written entries are listed, each URL rebuilt from the destination and the
            // entry's relative name. A failure is reported and the loop goes on; a cancel stops it
            // and keeps the files already written. Any other outcome is left out without a
            // message.
            if (result.outcome == ExtractOutcome::Written)
                files.push_back(QUrl::fromLocalFile(ToQtPath(
                    destination + "/" + EntryRelativePath(catalogue.FileName(static_cast<std::size_t>(entry))))));
            else if (result.outcome == ExtractOutcome::Failed)
                ShowMessage(result.reason);
            if (result.outcome == ExtractOutcome::Cancelled)
                break;
        }
        return files;
    }
};

namespace {

// Asked for its files, it writes them once and then keeps the list.
class EntryFilesData final : public QMimeData {
public:
    EntryFilesData(std::weak_ptr<EntryDragOut::State> owner, int generation, std::vector<std::int32_t> entries)
        : owner_(std::move(owner)),
          generation_(generation),
          entries_(std::move(entries))
    {}

    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == QLatin1String("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType != QLatin1String("text/uri-list"))
            return {};
        // The flag is set before delivering, so a stale, orphaned or failed delivery is never
        // retried; every later read returns the same list. It is mutable because retrieveData is
        // const.
        if (!delivered_) {
            delivered_ = true;
            const std::shared_ptr<EntryDragOut::State> owner = owner_.lock();
            // If the EntryDragOut is gone or another archive has opened, files_ stays empty and
            // the data offers no files.
            if (owner && owner->generation == generation_)
                files_ = owner->Deliver(entries_);
        }
        QVariantList urls;
        for (const QUrl& file : files_)
            urls.push_back(file);
        return urls;
    }

private:
    std::weak_ptr<EntryDragOut::State> owner_;
    int generation_;
    std::vector<std::int32_t> entries_;
    mutable bool delivered_ = false;
    mutable QList<QUrl> files_;
};

}  // namespace

EntryDragOut::EntryDragOut(const OpenedArchive& archive) : state_(std::make_shared<State>(State{archive, nullptr, 0}))
{}

EntryDragOut::~EntryDragOut() = default;

QMimeData* EntryDragOut::DataFor(std::vector<std::int32_t> entries)
{
    // The caller takes the new object; it shares the State only weakly and does not keep it alive.
    return new EntryFilesData(state_, state_->generation, std::move(entries));
}

void EntryDragOut::ArchiveChanged()
{
    ++state_->generation;
}

void EntryDragOut::RemoveFiles()
{
    state_->folder.reset();
}

std::string EntryDragOut::FolderPath() const
{
    // Empty while no folder exists, whether before the first delivery or after RemoveFiles.
    return state_->folder ? FromQtPath(state_->folder->path()) : std::string();
}

}  // namespace morvek::app
