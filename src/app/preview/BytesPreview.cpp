/*
 * Switches one stacked widget between a text preview and a hex view of an entry's plain bytes.
 * Show wraps the opened pages in a shared pointer and reads at most 64 KiB from offset 0 so that
 * DetectText can judge them. It then gives the pages to one of the two views, gives the other a
 * null entry and raises the one that holds them. A failed open clears both views.
 */
#include "BytesPreview.h"

#include <vector>

#include "_MyFunc/TextDetection.h"

namespace morvek::app {

namespace {
// Enough to tell text from binary without reading a large entry.
constexpr std::size_t kSampleBytes = 64 * 1024;
}  // namespace

BytesPreview::BytesPreview(QWidget* parent)
    : QStackedWidget(parent),
      text_(new TextPreview(this)),
      hex_(new HexView(this))
{
    text_->setObjectName(QStringLiteral("TextPreview"));
    hex_->setObjectName(QStringLiteral("HexView"));
    text_->setAccessibleName(QStringLiteral("Entry as text"));
    hex_->setAccessibleName(QStringLiteral("Entry bytes in hex"));
    addWidget(text_);
    addWidget(hex_);
}

bool BytesPreview::Show(Result<EntryPages> opened, bool asHex)
{
    if (!opened) {
        // Both views drop their entry, so nothing of a previous entry stays on screen after a
        // failed open.
        Clear();
        return false;
    }
    auto pages = std::make_shared<const EntryPages>(std::move(*opened));
    std::vector<std::uint8_t> sample(kSampleBytes);
    // ReadAt's count trims the sample, so a 100-byte entry leaves a 100-byte sample rather than 64
    // KiB with zeros after it.
    sample.resize(pages->ReadAt(0, sample));
    // True when the sample is the entire entry (100 of 100 bytes), so DetectText knows the last
    // bytes are the real end and not a cut.
    const bool whole = static_cast<std::int64_t>(sample.size()) == pages->Size();
    const std::optional<TextEncoding> encoding = asHex ? std::nullopt : DetectText(sample, whole);
    if (encoding) {
        hex_->SetEntry(nullptr);
        text_->SetEntry(std::move(pages), *encoding);
        setCurrentWidget(text_);
    } else {
        text_->SetEntry(nullptr, TextEncoding::Utf8);
        hex_->SetEntry(std::move(pages));
        setCurrentWidget(hex_);
    }
    return true;
}

void BytesPreview::Clear()
{
    text_->SetEntry(nullptr, TextEncoding::Utf8);
    hex_->SetEntry(nullptr);
}

}  // namespace morvek::app
