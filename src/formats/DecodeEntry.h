#pragma once
// The one dispatcher on an entry's kind: an entry's bytes become the text
// and the picture its preview shows. The window's previews and the commands
// text, render and convert all decode through it, so every caller reports
// the same problems in the same order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "EntryKind.h"
#include "_MyFunc/ByteCursor.h"
#include "formats/cir/Cir.h"
#include "formats/tm/Tm.h"
#include "formats/xmg/Xmg.h"
#include "imaging/Bitmap.h"

namespace morvek {

// The parsed records a decode fills, one per previewable kind; only the
// decoded kind's record changes. The window keeps its records for the whole
// run, so that a later click can describe the shown entry again; a command
// uses fresh ones.
struct ParsedRecords {
    TXMGFile& xmg;
    TTMFile& tm;
    TCirFile& cir;
};

struct PictureChoice {
    std::int32_t imageNumber = 1;  // TM: the numbered image, from 1
    bool withMipmaps = true;       // TM: every level stacked, or level 0 alone
};

struct DecodeRequest {
    bool drawPicture = true;  // else only read and describe
    PictureChoice choice;
    bool chunkList = false;                 // TM: the chunk list in place of the header text
    std::optional<std::int32_t> boneLevel;  // CIR: the bones at this level in place of summary and meshes
    // CIR: leave the text empty; the caller reads it from a CirTextSource
    // over the parsed record, a few lines at a time.
    bool textLater = false;
};

struct EntryPicture {
    std::unique_ptr<Bitmap> bitmap;  // none when the notices say why
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string imageName;  // TM: the drawn image chunk's name; empty when none was drawn
    // Why there is no bitmap when the preview's report does not say it (a
    // picture larger than a bitmap can be); empty otherwise.
    std::string problem;
    // What drawing it has to tell, in order.
    Notices notices;
};

struct DecodedEntry {
    // The text of the preview's label: the header of an XMG or TM, the bones
    // summary with the material and mesh lines of a CIR. Shown up to its
    // first zero byte.
    std::string text;
    EntryPicture picture;  // empty unless asked for
    // Pictures the entry holds: 1 for an XMG, the numbered images of a TM,
    // none for other kinds.
    std::int32_t pictureCount = 0;
    // What reading and drawing had to tell, in order: the reader's reports
    // first, then the drawing's (moved here from the picture).
    Notices notices;
};

// Parses `bytes` as an entry of `kind` into its record (the reader's
// reports come first), describes it, and draws its picture when asked.
DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request, ParsedRecords records);
// The same with records of its own.
DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request);

// The picture of an entry already parsed into `records`, as its preview
// shows it: an XMG's picture ("Error. Size of file = 0." and a beep when a
// side is not positive), a TM's chosen image ("Error. BitMap = 0." and a
// beep when there is none); nothing for other kinds. The picture carries
// what drawing it has to tell.
EntryPicture DrawEntryPicture(EntryKind kind, const ParsedRecords& records, const PictureChoice& choice);

// Draws every picture of an entry already parsed into `records`, number 1
// first, and hands each to `take` with its number until `take` returns
// false; the TM's images are found in one walk over its chunks.
void ForEachEntryPicture(EntryKind kind, const ParsedRecords& records, bool withMipmaps,
                         const std::function<bool(std::int32_t number, EntryPicture picture)>& take);

// Parses `bytes` as an entry of `kind`, then draws every picture it holds as
// ForEachEntryPicture does; each picture carries what drawing it has to
// tell. The reader's reports come with the first picture, before its own,
// or are returned when the entry holds no picture.
Notices ForEachPictureOfEntry(EntryKind kind, ByteView bytes, bool withMipmaps,
                              const std::function<bool(std::int32_t number, EntryPicture picture)>& take);

}  // namespace morvek
