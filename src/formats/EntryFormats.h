#pragma once
// The kinds of entry the previews know, one record each: the "Type" that
// names the kind, how its bytes are parsed and described, how its pictures
// are drawn, what a click on its description lists, how a picture is put
// back into it, and the name a saved picture is offered. Everything that
// treats kinds differently (the window, the commands, the mount) asks this
// table instead of testing the kind.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "EntryKind.h"
#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/Notices.h"
#include "_MyFunc/Result.h"
#include "formats/cir/Cir.h"
#include "formats/tm/Tm.h"
#include "formats/tm/TmEncode.h"
#include "formats/xmg/Xmg.h"
#include "imaging/Bitmap.h"

namespace morvek {

// An entry parsed into the record of its kind; an entry of no previewable
// kind parses into nothing. The alternatives come in the order of EntryKind.
using ParsedEntry = std::variant<TXMGFile, TTMFile, TCirFile, std::monostate>;

struct PictureChoice {
    std::int32_t imageNumber = 1;  // TM: the numbered image, from 1
    bool withMipmaps = true;       // TM: every level stacked, or level 0 alone
    bool operator==(const PictureChoice&) const = default;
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

// Takes the pictures of an entry one by one, number 1 first; returns false
// to be given no more.
using PictureTaker = std::function<bool(std::int32_t number, EntryPicture picture)>;

struct ImportSettings {
    std::int32_t imageNumber = 1;  // TM: the numbered image to replace
    bool lossy = false;            // XMG: luma/chroma groups for every tile
    // TM: what becomes of the image's palette when other images draw with it
    SharedPalette sharedPalette = SharedPalette::Requantise;
};

struct EntryFormat {
    EntryKind kind;
    std::string_view type;  // the extension that names the kind, as "Type" gives it; empty for the rest

    // Parses the bytes into a fresh record; what the reader tells goes to
    // `notices`. None for entries that are not parsed.
    ParsedEntry (*read)(ByteView bytes, Notices& notices);
    // The text of the preview's label, as the request asks.
    std::string (*describe)(const ParsedEntry& parsed, const DecodeRequest& request);
    // How many pictures the parsed entry holds.
    std::int32_t (*pictureCount)(const ParsedEntry& parsed);

    // The picture the preview shows, with what drawing it has to tell;
    // none for kinds without pictures.
    EntryPicture (*draw)(const ParsedEntry& parsed, const PictureChoice& choice);
    // The first picture at the least cost for a picture whose longer side
    // is `side`: a TM's smallest mipmap level at least that large, an XMG's
    // picture. For thumbnails.
    EntryPicture (*drawAtLeast)(const ParsedEntry& parsed, std::int32_t side);
    // Every picture the entry holds, in order, in one walk.
    void (*forEachPicture)(const ParsedEntry& parsed, bool withMipmaps, const PictureTaker& take);
    // The status bar's facts of a drawn picture, after its size.
    std::string (*pictureFacts)(const ParsedEntry& parsed, const EntryPicture& picture);
    // The pictures are numbered images chosen by the image number.
    bool numberedImages;

    // What a click on the description lists, as a tab title and as the
    // description's hint; none for kinds without one.
    std::string_view detailTitle;
    std::string_view detailHint;
    // That list; a CIR lists its bones at `boneLevel`.
    std::string (*detailText)(const ParsedEntry& parsed, std::int32_t boneLevel);

    // The entry's bytes with `picture` put in as the entry's kind encodes
    // it; none for kinds that take no pictures.
    Result<std::string> (*importPicture)(ByteView entryBytes, const Bitmap& picture, const ImportSettings& settings,
                                         Notices& notices);
    // Whether the numbered picture draws with a palette other pictures of the
    // entry draw with too, which importing re-chooses or keeps as
    // ImportSettings::sharedPalette says; none for kinds without palettes.
    bool (*sharesPalette)(ByteView entryBytes, std::int32_t imageNumber);
    // The name, without extension, that saving the shown picture offers:
    // `shown` is the last entry of this kind parsed, `imageName` the image
    // drawn last, `imageNumber` the one asked for.
    std::string (*proposedSaveName)(std::string_view entryName, const ParsedEntry& shown, std::string_view imageName,
                                    std::int32_t imageNumber);

    bool HoldsPictures() const { return draw != nullptr; }
};

// The record of an entry by its name's "Type", ignoring the case of ASCII
// letters; the record of the unknown kind for any other name.
const EntryFormat& FormatOfEntry(std::string_view fileName);
const EntryFormat& FormatOf(EntryKind kind);
const EntryFormat& FormatOf(const ParsedEntry& parsed);

inline EntryKind KindOfEntry(std::string_view fileName)
{
    return FormatOfEntry(fileName).kind;
}

}  // namespace morvek
