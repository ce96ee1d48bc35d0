/*
 * Reads archive entries for the previews and keeps the last parsed entry of each kind. Read first
 * asks ReadAgain for the remembered picture. Failing that, it fills a memory stream from unsaved
 * planned bytes or by extraction, reports the notices, and decodes either in place or on the
 * background worker. Results go into kept_ through Keep, and the last picture read may be
 * remembered in lastPicture_. CirText starts a CirTextSource over the current CIR, and CirPage
 * hands out its text a number of lines at a time.
 */
#include "EntryPreviews.h"

#include "_MyFunc/UserEvents.h"
#include "document/ArchiveEditing.h"
#include "formats/PictureFacts.h"
#include "formats/cir/CirText.h"
#include "formats/xarc/Extract.h"

namespace morvek::app {

namespace {

// Entries this large take long enough to decode that the window would stop
// painting; smaller ones decode in place.
constexpr std::int64_t kDecodeAside = 1 << 20;

// A CIR's text comes a few screenfuls at a time.
constexpr std::size_t kFirstCirLines = 2000;
// CirText asks for 2000 lines first; each CirMoreText call then asks for 500 more.
constexpr std::size_t kMoreCirLines = 500;

}  // namespace

std::optional<PreviewRead> EntryPreviews::Read(EntryKind kind, const std::string& archivePath, std::int32_t index,
                                               const TXArc& archive, const ArchiveEditing& edits,
                                               std::optional<PictureChoice> draw)
{
    // Cleared at the start, so a read that ends early never reports an older read's supersession.
    superseded_ = false;
    std::optional<PictureKey> key;
    if (draw) {
        key = PictureKey{kind, archivePath, index, &archive, archive.Stamp, *draw};
        if (std::optional<PreviewRead> again = ReadAgain(*key, edits))
            return again;
    }
    // Dropped before a fresh read, so a failed read or one without a picture leaves nothing stale
    // for ReadAgain to serve.
    lastPicture_.reset();
    TMemoryStream stream;
    Notices told;
    const bool read = edits.HoldsUnsavedBytes(index) ? ReadPlannedBytes(edits, index, stream, told)
                                                     : ExtractForPreview(archivePath, index, archive, stream, told);
    // Notices from the copy are shown whether or not it succeeded.
    Present(told);
    if (!read)
        return std::nullopt;
    DecodeRequest request;
    request.drawPicture = draw.has_value();
    request.choice = draw.value_or(PictureChoice{});
    request.textLater = kind == EntryKind::Cir;
    DecodedEntry decoded;
    const auto decode = [&] { decoded = DecodeEntry(kind, stream.Remaining(), request); };
    // Below 1 << 20 = 1,048,576 bytes the entry decodes here; a 2,000,000-byte entry goes to
    // background_.Run, which returns false when a newer read superseded it.
    if (stream.Size() < kDecodeAside) {
        decode();
    } else if (!background_.Run(decode)) {
        // What the read found is told even when its result is dropped.
        Present(decoded.notices);
        superseded_ = true;
        return std::nullopt;
    }
    Present(decoded.notices);
    if (draw) {
        if (std::holds_alternative<TTMFile>(decoded.parsed))
            TMImageName = decoded.picture.imageName;
        lastFacts_ = PictureFactsText(decoded.parsed, decoded.picture);
    }
    // Only the slot matching the decoded alternative is replaced; the other kinds keep their
    // records.
    Keep(std::move(decoded.parsed));
    PreviewRead shown{std::move(decoded.text), std::move(decoded.picture.bitmap)};
    // Only a picture read without a word to say is read again silently.
    if (key && archive.Stamp && shown.picture && told.Empty() && decoded.notices.Empty() &&
        !edits.HoldsUnsavedBytes(index))
        lastPicture_ = LastPicture{*key, shown.text, shown.picture};
    return shown;
}

std::optional<PreviewRead> EntryPreviews::ReadAgain(const PictureKey& key, const ArchiveEditing& edits) const
{
    // A remembered picture is served only for an identical key (same kind, path, index, archive
    // object, stamp and choice), only while the entry has no unsaved change, and only while the
    // archive file is still as it was read.
    if (!lastPicture_ || lastPicture_->key != key || edits.HoldsUnsavedBytes(key.index) ||
        StateOfArchive(key.archivePath, *key.archive) != ArchiveState::AsRead)
        return std::nullopt;
    return PreviewRead{lastPicture_->text, lastPicture_->picture};
}

bool EntryPreviews::ReadPlannedBytes(const ArchiveEditing& edits, std::int32_t index, TMemoryStream& stream,
                                     Notices& notices)
{
    const Result<std::string> planned = edits.PlannedBytes(index);
    if (!planned) {
        notices.Message(planned.Reason());
        return false;
    }
    // Planned bytes that are empty are refused, with the same message a zero-size file gets.
    if (planned->empty()) {
        notices.Refuse("Error. Size of file = 0.");
        return false;
    }
    stream = TMemoryStream(AsBytes(*planned));
    return true;
}

std::string EntryPreviews::CirText()
{
    // Replacing the source restarts paging from the start of the current CIR.
    cirPages_.emplace(CurrentCir(), std::nullopt);
    return CirPage(kFirstCirLines);
}

std::string EntryPreviews::CirMoreText()
{
    return CirPage(kMoreCirLines);
}

std::string EntryPreviews::CirPage(std::size_t lines)
{
    // Returns empty when paging has not started, was dropped, or has reached the end.
    if (!cirPages_ || cirPages_->AtEnd())
        return {};
    std::string page = cirPages_->Next(lines);
    // ShownText shortened the page, so the shown text ends inside it. Dropping the source makes
    // every later CirMoreText return empty.
    if (ShownText(page).size() < page.size())
        cirPages_.reset();
    return page;
}

std::string EntryPreviews::DetailText(EntryKind kind) const
{
    const EntryFormat& format = FormatOf(kind);
    if (!format.detailText)
        return {};
    // Shift gives 2, else Ctrl gives 0, else 1; Shift wins when both are held.
    const std::int32_t boneLevel = IsKeyDown(Key::Shift) ? 2 : IsKeyDown(Key::Control) ? 0 : 1;
    return format.detailText(Kept(kind), boneLevel);
}

const ParsedEntry& EntryPreviews::Kept(EntryKind kind) const
{
    static const ParsedEntry nothing = std::monostate{};
    const auto slot = static_cast<std::size_t>(kind);
    // A kind outside the three slots gets a shared static monostate instead of indexing past
    // kept_.
    return slot < kept_.size() ? kept_[slot] : nothing;
}

void EntryPreviews::Keep(ParsedEntry parsed)
{
    // Keep picks the slot by the variant's index while Kept picks it by kind, so both must number
    // the kinds alike.
    const std::size_t slot = parsed.index();
    if (slot >= kept_.size())
        return;
    // The paging source reads over CurrentCir, so a new CIR drops it before the record it reads is
    // replaced.
    if (std::holds_alternative<TCirFile>(parsed))
        cirPages_.reset();
    kept_[slot] = std::move(parsed);
}

}  // namespace morvek::app
