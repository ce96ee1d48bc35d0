#pragma once
// An archive opened in the window: its catalogue, its path and the changes
// planned for it. The list, the previews, the Edit menu and extraction read
// the catalogue from here and follow its signals instead of keeping copies;
// nothing here knows of them, so one window could hold several.
//
// The catalogue shown is replaced in two steps: a signal before (whatever
// reads it lets go: the rows, a decode still running) and one after (they
// take the new one).

#include <QObject>

#include <string>

#include "ArchiveEditing.h"
#include "formats/xarc/EntryPages.h"
#include "formats/xarc/XArc.h"

namespace morvek::app {

class OpenedArchive final : public QObject {
    Q_OBJECT

public:
    explicit OpenedArchive(QObject* parent = nullptr);
    ~OpenedArchive() override;

    bool IsOpen() const { return !path_.empty(); }
    // "" while no archive is open.
    const std::string& Path() const { return path_; }
    // As read, or as planned while changes wait.
    const TXArc& Catalogue() const { return catalogue_; }
    ArchiveEditing& Edits() { return editing_; }
    const ArchiveEditing& Edits() const { return editing_; }
    // The bytes of entry `entry` of the catalogue shown, page by page: from
    // the archive file, or the planned bytes of a change not saved yet.
    Result<EntryPages> PagesOf(std::int32_t entry) const;
    // The same bytes whole, for a question asked before a change (whether
    // a picture's palette is shared).
    Result<std::string> BytesOf(std::int32_t entry) const;

    // Reads the catalogue at `path` and shows it in place of the archive
    // open, nothing planned. A catalogue cut short lists the entries read;
    // a file that cannot be read at all is reported, and everything stays
    // as it was (false).
    bool Open(const std::string& path);
    // The same with the catalogue already read (on a worker, while the
    // window went on).
    bool Show(const std::string& path, LoadedCatalogue loaded);
    // The same for the archive just saved at `path`: the steps made before
    // the save can still be taken back.
    bool OpenSaved(const std::string& path);
    // After a change to the plan: the catalogue as planned takes the place
    // of the one shown.
    void ShowPlanned();
    // Nothing is open afterwards; changes not saved are dropped.
    void Close();

Q_SIGNALS:
    // Another archive is about to take the place of this one (then
    // `anotherFollows`, and opened comes next), or it closes.
    void closing(bool anotherFollows);
    // A newly read archive is shown.
    void opened();
    // The planned catalogue is about to take the place of the one shown.
    void aboutToChange();
    // The catalogue shown changed within the same archive.
    void changed();

private:
    enum class Steps { StartAfresh, Keep };
    bool Read(const std::string& path, LoadedCatalogue loaded, Steps steps);

    std::string path_;
    TXArc catalogue_;
    ArchiveEditing editing_;
};

}  // namespace morvek::app
