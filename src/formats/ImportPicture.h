#pragma once
// Putting a picture into an archive entry in the entry's own format, as
// the record of the entry's kind encodes it. The window and the command line
// both import through it.

#include <cstdint>

#include "EntryFormats.h"
#include "formats/xarc/ArchiveEditor.h"
#include "imaging/Bitmap.h"

namespace morvek {

// Replaces the bytes of entry `index` (planned in `editor`) by `picture`
// encoded as that entry is: an XMG keeps its header fields, a TM all but the
// chosen image and its palette. Nothing changes when it is refused. What
// reading the entry had to tell goes to `notices`.
Result<void> ImportPicture(ArchiveEditor& editor, std::int32_t index, const Bitmap& picture,
                           const ImportSettings& settings, Notices& notices);

}  // namespace morvek
