#pragma once
// The text view: an entry that reads as text, shown read-only in a
// monospaced font, selectable, with line numbers on demand. Large entries
// open at once: the first piece is shown right away, more follows while the
// window is idle up to a few MiB, and the rest piece by piece as the user
// scrolls towards the end, so a 1 GiB entry is never read whole.

#include <QPlainTextEdit>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "_MyFunc/TextDetection.h"
#include "formats/xarc/EntryPages.h"

namespace morvek::app {

class TextPreview final : public QPlainTextEdit {
public:
    explicit TextPreview(QWidget* parent = nullptr);

    void SetEntry(std::shared_ptr<const EntryPages> pages, TextEncoding encoding);
    void SetLineNumbers(bool on);
    bool LineNumbers() const { return lineNumbers_; }
    // Bytes of the entry shown so far.
    std::int64_t LoadedBytes() const { return loaded_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Gutter;
    // Appends up to `count` more bytes of the entry; false at its end.
    bool LoadMore(std::int64_t count);
    void LoadMoreNearTheEnd();
    void PaintGutter(QPaintEvent* event);
    int GutterWidth() const;
    void UpdateGutter(const QRect& rect, int dy);

    std::shared_ptr<const EntryPages> pages_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::int64_t loaded_ = 0;
    bool pendingCarriageReturn_ = false;
    bool lineNumbers_ = false;
    QTimer idleLoad_;
    Gutter* gutter_;
};

}  // namespace morvek::app
