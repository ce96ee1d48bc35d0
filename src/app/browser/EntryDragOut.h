#pragma once
// Entries handed to other programs as files: a drag out of the list, or
// Ctrl+C and a paste. The files are written only when the other program asks
// for them, by the same safe extraction as "Extract ..." (folders made,
// unsafe names refused), into a private temporary folder that goes when the
// window closes.

#include <QList>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morvek::app {

class OpenedArchive;

class EntryDragOut {
public:
    // Hands out entries of `archive` as it is when the files are asked for.
    explicit EntryDragOut(const OpenedArchive& archive);
    ~EntryDragOut();

    // Data offering the entries as "text/uri-list"; the files are written
    // when the data is first read. Data made before another archive opened
    // offers nothing.
    QMimeData* DataFor(std::vector<std::int32_t> entries);
    // A new archive is open.
    void ArchiveChanged();
    // Removes the temporary folder with everything written into it.
    void RemoveFiles();

    // The folder the files go to; made when first needed.
    std::string FolderPath() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace morvek::app
