#pragma once
// The previews of the three entry kinds the window can show. Each copies its
// entry out of the archive afresh and parses it into the record it keeps
// (the window's current XMG, TM or CIR); the texts and pictures it gives are
// built from that record. When the copy fails, it has been reported already
// and the record stays as it was, so the window goes on showing what it
// showed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/cir/Cir.h"
#include "formats/cir/CirText.h"
#include "formats/tm/Tm.h"
#include "formats/xarc/XArc.h"
#include "formats/xmg/Xmg.h"
#include "imaging/Bitmap.h"

namespace morvek::app {

class XmgPreview {
public:
    // False when the entry's bytes could not be had.
    bool Read(const std::string& archivePath, std::int32_t index, const TXArc& archive);
    std::string HeaderText() const;
    // None when the picture cannot be built (a bad size is reported).
    std::unique_ptr<Bitmap> Picture() const;

    TXMGFile CurrentXMG;
};

class TmPreview {
public:
    // False when the entry's bytes could not be had.
    bool Read(const std::string& archivePath, std::int32_t index, const TXArc& archive);
    std::string HeaderText() const;
    // Image `imageNumber` (1 is the first), with its mipmap levels or
    // without; remembers its name. None (reported) when it cannot be drawn.
    std::unique_ptr<Bitmap> Picture(std::int32_t imageNumber, bool withMipmaps);
    // One line per chunk.
    std::string ChunksText() const;

    TTMFile CurrentTM;
    std::string TMImageName;  // the image drawn last; empty when none could be
};

class CirPreview {
public:
    void Read(const std::string& archivePath, std::int32_t index, const TXArc& archive);
    // The first screenfuls of the display text; MoreText gives the next
    // ones, so that millions of meshes are never one text.
    std::string DisplayText();
    // The next screenful; empty when the text is over (or reached a zero
    // byte, where a shown text ends).
    std::string MoreText();
    bool HasMore() const { return pages_ && !pages_->AtEnd(); }
    // One row per bone, as the modifier keys held now ask: Shift hex words,
    // else Ctrl floats, else integers.
    std::string BoneRowsText() const;

    TCirFile CurrentCir;

private:
    std::string Page(std::size_t lines);

    std::optional<CirTextSource> pages_;
};

}  // namespace morvek::app
