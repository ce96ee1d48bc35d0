#pragma once
// An entry's bytes become the text and the picture its preview shows, by the
// record of the entry's kind. The window's previews and the commands text,
// render, convert and check all decode through it, so every caller reports
// the same problems in the same order.

#include <cstdint>

#include "EntryFormats.h"

namespace morvek {

struct DecodedEntry {
    // The entry parsed into the record of its kind. The window keeps the
    // last record of each kind, so that a later click can describe the shown
    // entry again.
    ParsedEntry parsed = std::monostate{};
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

// Parses `bytes` as an entry of `kind` (the reader's reports come first),
// describes it, and draws its picture when asked: an XMG's picture ("Error.
// Size of file = 0." and a beep when a side is not positive), a TM's chosen
// image ("Error. BitMap = 0." and a beep when there is none).
DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request);

// Parses `bytes` as an entry of `kind`, then draws every picture it holds,
// number 1 first, and hands each to `take` until it returns false; each
// picture carries what drawing it has to tell. The reader's reports come
// with the first picture, before its own, or are returned when the entry
// holds no picture.
Notices ForEachPictureOfEntry(EntryKind kind, ByteView bytes, bool withMipmaps, const PictureTaker& take);

// The entry's first picture scaled to fit a square of `side` pixels, drawn
// from the least it can be (a TM's smallest large enough mipmap level).
// None for an entry of a kind without pictures; the reader's and the
// drawing's reports come in the picture's notices, in order.
EntryPicture DrawThumbnail(EntryKind kind, ByteView bytes, std::int32_t side);

}  // namespace morvek
