#include "EntryPreviews.h"

#include "_MyFunc/UserEvents.h"
#include "formats/PictureFacts.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xarc/Extract.h"

namespace morvek::app {

namespace {

// Entries this large take long enough to decode that the window would stop
// painting; smaller ones decode in place.
constexpr std::int64_t kDecodeAside = 1 << 20;

// A CIR's text comes a few screenfuls at a time.
constexpr std::size_t kFirstCirLines = 2000;
constexpr std::size_t kMoreCirLines = 500;

// Records of a read of their own, moved into the window's once the read is
// known to be the newest.
struct FreshRecords {
    TXMGFile xmg;
    TTMFile tm;
    TCirFile cir;
    ParsedRecords Refs() { return {xmg, tm, cir}; }
};

}  // namespace

std::optional<PreviewRead> EntryPreviews::Read(EntryKind kind, const std::string& archivePath, std::int32_t index,
                                               const TXArc& archive, std::optional<PictureChoice> draw)
{
    superseded_ = false;
    TMemoryStream stream;
    Notices told;
    const bool read = ExtractForPreview(archivePath, index, archive, stream, told);
    Present(told);
    if (!read)
        return std::nullopt;
    DecodeRequest request;
    request.drawPicture = draw.has_value();
    request.choice = draw.value_or(PictureChoice{});
    request.textLater = kind == EntryKind::Cir;
    FreshRecords fresh;
    DecodedEntry decoded;
    const auto decode = [&] { decoded = DecodeEntry(kind, stream.Remaining(), request, fresh.Refs()); };
    if (stream.Size() < kDecodeAside) {
        decode();
    } else if (!background_.Run(decode)) {
        // What the read found is told even when its result is dropped.
        Present(decoded.notices);
        superseded_ = true;
        return std::nullopt;
    }
    Present(decoded.notices);
    switch (kind) {
    case EntryKind::Xmg: CurrentXMG = std::move(fresh.xmg); break;
    case EntryKind::Tm: CurrentTM = std::move(fresh.tm); break;
    case EntryKind::Cir:
        cirPages_.reset();
        CurrentCir = std::move(fresh.cir);
        break;
    case EntryKind::Other: break;
    }
    if (draw) {
        if (kind == EntryKind::Tm)
            TMImageName = decoded.picture.imageName;
        lastFacts_ = PictureFactsText(kind, {CurrentXMG, CurrentTM, CurrentCir}, decoded.picture);
    }
    return PreviewRead{std::move(decoded.text), std::move(decoded.picture)};
}

std::string EntryPreviews::CirText()
{
    cirPages_.emplace(CurrentCir, std::nullopt);
    return CirPage(kFirstCirLines);
}

std::string EntryPreviews::CirMoreText()
{
    return CirPage(kMoreCirLines);
}

std::string EntryPreviews::CirPage(std::size_t lines)
{
    if (!cirPages_ || cirPages_->AtEnd())
        return {};
    std::string page = cirPages_->Next(lines);
    if (ShownText(page).size() < page.size())
        cirPages_.reset();
    return page;
}

std::string EntryPreviews::ChunksText() const
{
    return TMInfoText(CurrentTM);
}

std::string EntryPreviews::BoneRowsText() const
{
    const std::int32_t level = IsKeyDown(Key::Shift) ? 2 : IsKeyDown(Key::Control) ? 0 : 1;
    return CirSummaryText(CurrentCir, level);
}

}  // namespace morvek::app
