/*
 * Shows an entry's text in a read-only, monospaced editor that loads it in pieces: a small first
 * piece at once, more on an idle timer up to a read-ahead limit, and more again as the user
 * scrolls near the end. LoadMore is the one path that reads bytes. It cuts them at a complete
 * character, converts them to UTF-8 and normalises line breaks, carrying a trailing CR over to the
 * next piece. An optional gutter draws line numbers beside the viewport, kept in step with its
 * scrolling.
 */
#include "TextPreview.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <vector>

namespace morvek::app {

namespace {
// Shown before the view appears: small enough to cost no more for a huge
// entry than for a small one.
constexpr std::int64_t kFirstPiece = 8 * 1024;
// The view is painted before it reads ahead.
constexpr int kReadAheadDelayMs = 50;
// Each idle tick after the first reads this much.
constexpr std::int64_t kIdlePiece = 512 * 1024;
// What the view reads without being asked, while the window is idle.
constexpr std::int64_t kReadAhead = 4 * 1024 * 1024;
// Read each time the user scrolls near the end, on top of whatever the read-ahead already took.
constexpr std::int64_t kScrollPiece = 1024 * 1024;
}  // namespace

class TextPreview::Gutter final : public QWidget {
public:
    // A child of the editor, not of its viewport. resizeEvent places it over the left margin.
    explicit Gutter(TextPreview& text) : QWidget(&text), text_(text) {}
    QSize sizeHint() const override { return {text_.GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { text_.PaintGutter(event); }

private:
    TextPreview& text_;
};

TextPreview::TextPreview(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Gutter(*this))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    gutter_->hide();
    // The first tick comes after kReadAheadDelayMs. The interval then drops to 0, so pieces follow
    // whenever the event loop is idle, until at least kReadAhead bytes are in or the entry ends.
    connect(&idleLoad_, &QTimer::timeout, this, [this] {
        idleLoad_.setInterval(0);
        if (loaded_ >= kReadAhead || !LoadMore(kIdlePiece))
            idleLoad_.stop();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { LoadMoreNearTheEnd(); });
    // More lines may need more digits, so the margin is recomputed as the block count grows.
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(lineNumbers_ ? GutterWidth() : 0, 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) { UpdateGutter(rect, dy); });
}

void TextPreview::SetEntry(std::shared_ptr<const EntryPages> pages, TextEncoding encoding)
{
    // Stops the previous entry's read-ahead before the fields change under it.
    idleLoad_.stop();
    pages_ = std::move(pages);
    encoding_ = encoding;
    loaded_ = 0;
    pendingCarriageReturn_ = false;
    clear();
    // Loads the first piece before moving the cursor, so the view opens at the start.
    LoadMore(kFirstPiece);
    moveCursor(QTextCursor::Start);
    if (pages_ && loaded_ < pages_->Size())
        idleLoad_.start(kReadAheadDelayMs);
}

bool TextPreview::LoadMore(std::int64_t count)
{
    if (!pages_ || loaded_ >= pages_->Size())
        return false;
    // Asks for up to 4 bytes beyond the piece. The resize then trims the buffer to what ReadAt
    // actually returned, which is less near the end.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(count, pages_->Size() - loaded_)) + 4);
    bytes.resize(pages_->ReadAt(loaded_, bytes));
    const bool atEnd = loaded_ + static_cast<std::int64_t>(bytes.size()) >= pages_->Size();
    // Away from the end only the complete prefix is used, so a character cut at the buffer's end
    // is read again with the next piece.
    std::size_t usable = atEnd ? bytes.size() : CompleteTextPrefix(bytes, encoding_);
    if (usable == 0 && !bytes.empty())
        usable = bytes.size();  // no boundary in sight: not text after all, show the bytes as they come
    QString piece = QString::fromUtf8(TextAsUtf8(std::span(bytes).first(usable), encoding_));
    loaded_ += static_cast<std::int64_t>(usable);
    // CRLF is one line break; a CR that ends this piece may be the first
    // half of one.
    if (pendingCarriageReturn_ && !piece.startsWith(QLatin1Char('\n')))
        piece.prepend(QLatin1Char('\n'));
    // A CR that ends the last piece is kept and becomes a break below. Otherwise it waits to see
    // whether the next piece starts with LF.
    pendingCarriageReturn_ = !atEnd && piece.endsWith(QLatin1Char('\r'));
    if (pendingCarriageReturn_)
        piece.chop(1);
    piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Lone CRs left after the CRLF pass become breaks too: "a\rb\r\nc" becomes "a\nb\nc".
    piece.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
    // True while bytes remain, which keeps the idle timer going.
    return loaded_ < pages_->Size();
}

void TextPreview::LoadMoreNearTheEnd()
{
    const QScrollBar* bar = verticalScrollBar();
    // Loads when the bar is within two page steps of its maximum.
    if (bar->maximum() - bar->value() <= bar->pageStep() * 2)
        LoadMore(kScrollPiece);
}

void TextPreview::SetLineNumbers(bool on)
{
    lineNumbers_ = on;
    gutter_->setVisible(on);
    setViewportMargins(on ? GutterWidth() : 0, 0, 0, 0);
    // A null event re-places the gutter without passing a resize to the base class.
    resizeEvent(nullptr);
}

int TextPreview::GutterWidth() const
{
    // The width fits the digits of the highest line number: 1234 lines give four digit widths plus
    // 8 pixels.
    const int digits = QString::number(std::max(1, blockCount())).size();
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TextPreview::UpdateGutter(const QRect& rect, int dy)
{
    if (!lineNumbers_)
        return;
    // Scrolled contents move the gutter by the same amount, and other updates repaint just the
    // band that changed.
    if (dy != 0)
        gutter_->scroll(0, dy);
    else
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
}

void TextPreview::resizeEvent(QResizeEvent* event)
{
    if (event)
        QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    gutter_->setGeometry(area.left(), area.top(), GutterWidth(), area.height());
}

void TextPreview::PaintGutter(QPaintEvent* event)
{
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().window());
    painter.setPen(palette().placeholderText().color());
    QTextBlock block = firstVisibleBlock();
    // Starts at the first visible block's top in viewport coordinates and walks down until past
    // the damaged area, right-aligning each number 4 pixels from the gutter's edge.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        painter.drawText(0, top, gutter_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                         QString::number(block.blockNumber() + 1));
        top += qRound(blockBoundingRect(block).height());
        block = block.next();
    }
}

}  // namespace morvek::app
