#pragma once
// Writes entries of the opened archive into a folder, one after the other,
// each as the core's extraction does it (asking before replacing a file,
// refusing names that would leave the folder). A long run shows a progress
// dialog with Cancel. Errors of the extraction end the run and go to the
// caller; the files written before stay.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/xarc/XArc.h"

class QWidget;

namespace morvek::app {

class EntryExtraction {
public:
    EntryExtraction(const TXArc& archive, std::string archivePath, QWidget* dialogParent)
        : archive_(archive), archivePath_(std::move(archivePath)), dialogParent_(dialogParent)
    {
    }

    // False when cancelled in the progress dialog.
    bool Run(const std::vector<std::int32_t>& entries, const std::string& folder);

private:
    std::int64_t BytesOf(std::int32_t entry) const;

    const TXArc& archive_;
    std::string archivePath_;
    QWidget* dialogParent_;
};

}  // namespace morvek::app
