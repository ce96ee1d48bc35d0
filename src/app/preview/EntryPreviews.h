#pragma once
// The window's parsed entries: the last XMG, TM and CIR that reached their
// readers, and the texts and pictures the previews show of them. A read
// copies the entry out of the archive afresh (or, for an entry changed and
// not saved yet, takes the bytes it will have) and decodes it through the
// core's one dispatcher; a large entry is decoded on a worker thread, so
// the window keeps painting, and a newer read wins over an older one still
// decoding. When the copy fails, it has been reported already and the
// records stay as they were, so the window goes on showing what it showed.
// The picture read last is read again from memory while its entry and the
// archive file are as they were (a brightness button shows it once more).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "_MyFunc/Streams.h"
#include "formats/DecodeEntry.h"
#include "formats/cir/CirText.h"
#include "formats/xarc/XArc.h"
#include "qtsupport/BackgroundWork.h"

namespace morvek::app {

class ArchiveEditing;

struct PreviewRead {
    std::string text;                       // the label's text
    std::shared_ptr<const Bitmap> picture;  // when one was asked for and could be drawn
};

class EntryPreviews {
public:
    // Parses entry `index` as `kind` into that kind's record and draws the
    // picture `draw` chooses; an entry `edits` holds a change of is read
    // from its planned bytes. None when the entry's bytes could not be had,
    // or when a newer read began meanwhile (then Superseded() is true and
    // nothing of this read is kept).
    std::optional<PreviewRead> Read(EntryKind kind, const std::string& archivePath, std::int32_t index,
                                    const TXArc& archive, const ArchiveEditing& edits,
                                    std::optional<PictureChoice> draw = std::nullopt);
    bool Superseded() const { return superseded_; }
    bool Busy() const { return background_.Busy(); }
    // Reads still decoding come back superseded (another archive opened).
    void DropPendingReads() { background_.Supersede(); }

    // What the status bar says of the picture drawn last; empty when none was.
    const std::string& LastFacts() const { return lastFacts_; }

    // The first screenfuls of the CIR's display text; CirMoreText gives the
    // next one, so that millions of meshes are never one text.
    std::string CirText();
    // The next screenful; empty when the text is over (or reached a zero
    // byte, where a shown text ends).
    std::string CirMoreText();
    // What a click on the description of an entry of `kind` lists, of the
    // last entry of that kind parsed: a TM's chunks, one line each; a CIR's
    // bones, one row each, as the modifier keys held now ask (Shift hex
    // words, else Ctrl floats, else integers). Empty for other kinds.
    std::string DetailText(EntryKind kind) const;

    // The last entry of each kind parsed; each is kept until an entry of its
    // own kind is parsed again.
    const ParsedEntry& Kept(EntryKind kind) const;
    const TXMGFile& CurrentXMG() const { return std::get<TXMGFile>(Kept(EntryKind::Xmg)); }
    const TTMFile& CurrentTM() const { return std::get<TTMFile>(Kept(EntryKind::Tm)); }
    const TCirFile& CurrentCir() const { return std::get<TCirFile>(Kept(EntryKind::Cir)); }
    // Keeps `parsed` as the last entry of its kind.
    void Keep(ParsedEntry parsed);

    std::string TMImageName;  // the image drawn last; empty when none could be

private:
    // What makes a picture read the same as the last one.
    struct PictureKey {
        EntryKind kind;
        std::string archivePath;
        std::int32_t index;
        const TXArc* archive;
        std::optional<ArchiveStamp> stamp;
        PictureChoice choice;
        bool operator==(const PictureKey&) const = default;
    };
    struct LastPicture {
        PictureKey key;
        std::string text;
        std::shared_ptr<const Bitmap> picture;
    };
    // The last picture again, when nothing it came from has changed since.
    std::optional<PreviewRead> ReadAgain(const PictureKey& key, const ArchiveEditing& edits) const;

    // The bytes of an entry changed and not saved, as a read takes them.
    static bool ReadPlannedBytes(const ArchiveEditing& edits, std::int32_t index, TMemoryStream& stream,
                                 Notices& notices);
    std::string CirPage(std::size_t lines);

    BackgroundWork background_;
    bool superseded_ = false;
    std::string lastFacts_;
    std::array<ParsedEntry, 3> kept_{TXMGFile{}, TTMFile{}, TCirFile{}};
    std::optional<CirTextSource> cirPages_;   // over CurrentCir
    std::optional<LastPicture> lastPicture_;  // only while it was the last read
};

}  // namespace morvek::app
