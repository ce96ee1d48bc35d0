#pragma once
// Where the picture on screen came from. A failed preview leaves the
// previous picture showing, so the entry selected is not always the one
// shown; saving asks this record for the name to propose and for the
// picture as decoded, without previewing the selected entry again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/EntryFormats.h"
#include "formats/xarc/XArc.h"
#include "imaging/Bitmap.h"

namespace morvek::app {

class ShownPicture {
public:
    // A preview starts; it counts as shown once its picture is on screen.
    void PreviewStarts() { lastPreviewShown_ = false; }
    void Shown(std::int32_t entry, EntryKind kind, std::int32_t imageNumber, bool withMipmaps,
               std::optional<std::string> proposedName);

    // Whether the picture on screen is the last preview's own.
    bool LastPreviewShown() const { return lastPreviewShown_; }
    const std::optional<std::string>& ProposedName() const { return proposedName_; }
    // The picture on screen decoded afresh at factor 1, without touching
    // the window; none when it cannot be had any more.
    std::unique_ptr<Bitmap> DecodeAgain(const std::string& archivePath, const TXArc& archive) const;

private:
    bool lastPreviewShown_ = false;
    std::int32_t entry_ = -1;
    EntryKind kind_ = EntryKind::Other;
    std::int32_t imageNumber_ = 1;
    bool withMipmaps_ = true;
    std::optional<std::string> proposedName_;
};

}  // namespace morvek::app
