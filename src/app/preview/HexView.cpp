/*
 * Draws an entry's bytes as hex lines in a scroll area, reading only the bytes the visible lines
 * need through a cached page. The vertical scroll bar counts lines, so TopOffset is its value
 * times 16. paintEvent, LineAt and LinesOnScreen all fetch through Bytes, which rereads a window
 * around the requested range only when the cached page lacks it. The selection is an anchor and an
 * end offset, set by a mouse press and drag or by GoToOffset, and both are -1 when nothing is
 * selected. SetEntry resets the page, the selection and the scroll position.
 */
#include "HexView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "preview/HexLines.h"
#include "qtsupport/Accessibility.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {
constexpr std::int64_t kLine = static_cast<std::int64_t>(kHexLineBytes);
// 16 << 20 = 16,777,216 bytes, the most SelectedHex reads.
constexpr std::int64_t kMostCopiedBytes = std::int64_t{16} << 20;
}  // namespace

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A fixed-width font gives every column the same advance, which the column arithmetic relies
    // on.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
}

void HexView::SetEntry(std::shared_ptr<const EntryPages> pages)
{
    pages_ = std::move(pages);
    // -1 marks the page empty, so the next Bytes call reads afresh from the new entry.
    pageStart_ = -1;
    page_.clear();
    selectionAnchor_ = selectionEnd_ = -1;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void HexView::UpdateScrollRange()
{
    // Rounds up: a 33-byte entry needs 3 lines.
    const std::int64_t lines = pages_ ? (pages_->Size() + kLine - 1) / kLine : 0;
    // Example: with 100 lines and 20 visible the range is 0 to 81; at 81 the last line sits on the
    // second-to-last row.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<std::int64_t>(0, lines - VisibleLines() + 1)));
    verticalScrollBar()->setPageStep(std::max(1, VisibleLines() - 1));
    const int width =
        static_cast<int>(std::ceil(CellWidth() * static_cast<double>(CharColumnOfByte(kHexLineBytes) + 1)));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

// The text is laid out at the font's true advance, which is seldom a whole
// number of pixels: cells are placed by it too, or a selection drifts off
// its characters along the line.
double HexView::CellWidth() const
{
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

int HexView::VisibleLines() const
{
    // At least one line, even when the viewport is shorter than a line.
    return std::max(1, viewport()->height() / fontMetrics().height());
}

std::int64_t HexView::TopOffset() const
{
    return std::int64_t{verticalScrollBar()->value()} * kLine;
}

void HexView::GoToOffset(std::int64_t offset)
{
    if (!pages_ || pages_->Size() == 0)
        return;
    offset = std::clamp<std::int64_t>(offset, 0, pages_->Size() - 1);
    verticalScrollBar()->setValue(static_cast<int>(offset / kLine));
    SelectBytes(offset, offset);
}

void HexView::AskForOffset()
{
    bool ok = false;
    const QString typed =
        QInputDialog::getText(this, QStringLiteral("Go to offset"), QStringLiteral("Offset (decimal, or hex with 0x):"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    if (const std::optional<std::uint64_t> offset = ParseOffset(typed.toStdString()))
        GoToOffset(static_cast<std::int64_t>(std::min<std::uint64_t>(*offset, INT64_MAX)));
    else
        QApplication::beep();
}

void HexView::SelectBytes(std::int64_t first, std::int64_t last)
{
    selectionAnchor_ = first;
    selectionEnd_ = last;
    viewport()->update();
}

QString HexView::SelectedHex()
{
    if (!pages_ || selectionAnchor_ < 0)
        return {};
    const std::int64_t first = std::min(selectionAnchor_, selectionEnd_);
    // The count is inclusive and order-free: anchor 10 and end 4 give first 4 and count 7.
    const std::int64_t count = std::min(std::max(selectionAnchor_, selectionEnd_) - first + 1, kMostCopiedBytes);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    // Fewer bytes come back when the selection runs past the end of the entry.
    bytes.resize(pages_->ReadAt(first, bytes));
    return ToQtText(HexText(bytes));
}

void HexView::CopySelection()
{
    QApplication::clipboard()->setText(SelectedHex());
}

QString HexView::LineAt(std::int64_t offset)
{
    // Rounds down to the start of the line: offset 37 gives 32.
    const std::int64_t start = offset / kLine * kLine;
    return ToQtText(HexLine(static_cast<std::uint64_t>(start), Bytes(start, kHexLineBytes)));
}

QString HexView::LinesOnScreen()
{
    if (!pages_)
        return {};
    QStringList lines;
    const std::int64_t top = TopOffset();
    for (int line = 0; line < VisibleLines(); ++line) {
        const std::int64_t offset = top + line * kLine;
        // Stops at the first line past the end, so a short entry yields fewer lines than fit.
        if (offset >= pages_->Size())
            break;
        lines << LineAt(offset);
    }
    return lines.join(QLatin1Char('\n'));
}

std::span<const std::uint8_t> HexView::Bytes(std::int64_t offset, std::size_t count)
{
    if (!pages_)
        return {};
    const bool cached =
        pageStart_ >= 0 && offset >= pageStart_ &&
        offset + static_cast<std::int64_t>(count) <= pageStart_ + static_cast<std::int64_t>(page_.size());
    if (!cached) {
        // A page a little larger than asked for, so that scrolling by a line
        // or two needs no new read.
        const std::size_t wanted = count + 64 * kHexLineBytes;
        // The page starts up to 32 lines before the offset, so scrolling up also hits. Example:
        // offset 1024 and count 400 give a start of 512 and a 1936-byte page.
        pageStart_ = std::max<std::int64_t>(0, offset - 32 * kLine);
        page_.resize(wanted + static_cast<std::size_t>(offset - pageStart_));
        page_.resize(pages_->ReadAt(pageStart_, page_));
    }
    const auto from = static_cast<std::size_t>(offset - pageStart_);
    // An offset past the bytes actually read (end of entry) yields an empty span.
    if (from >= page_.size())
        return {};
    return std::span<const std::uint8_t>(page_).subspan(from, std::min(count, page_.size() - from));
}

void HexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    if (!pages_)
        return;
    const QFontMetrics metrics = fontMetrics();
    const double cell = CellWidth();
    const int left = -horizontalScrollBar()->value();
    const std::int64_t top = TopOffset();
    // One extra line covers the partly visible row at the bottom.
    const int lines = VisibleLines() + 1;
    const std::span<const std::uint8_t> shown = Bytes(top, static_cast<std::size_t>(lines) * kHexLineBytes);
    const std::int64_t selFirst = std::min(selectionAnchor_, selectionEnd_);
    const std::int64_t selLast = std::max(selectionAnchor_, selectionEnd_);
    const QColor highlight = palette().highlight().color();
    painter.setPen(palette().text().color());
    for (int line = 0; line < lines; ++line) {
        const std::size_t from = static_cast<std::size_t>(line) * kHexLineBytes;
        if (from >= shown.size())
            break;
        const auto bytes = shown.subspan(from, std::min(kHexLineBytes, shown.size() - from));
        const std::int64_t offset = top + static_cast<std::int64_t>(from);
        const int y = line * metrics.height();
        // The loop is skipped entirely when nothing is selected.
        for (std::size_t k = 0; k < bytes.size() && selectionAnchor_ >= 0; ++k) {
            const std::int64_t at = offset + static_cast<std::int64_t>(k);
            if (at < selFirst || at > selLast)
                continue;
            const auto cells = [&](std::size_t column, int count) {
                // Cells are placed at fractional CellWidth positions to match the laid-out text.
                return QRectF(left + cell * static_cast<double>(column), y, cell * count, metrics.height());
            };
            painter.fillRect(cells(HexColumnOfByte(k), 2), highlight);
            painter.fillRect(cells(CharColumnOfByte(k), 1), highlight);
        }
        // Text is drawn after the highlights, so it stays on top of them.
        painter.drawText(left, y + metrics.ascent(), ToQtText(HexLine(static_cast<std::uint64_t>(offset), bytes)));
    }
}

void HexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Visible lines and viewport width both change with size, and so do both scroll ranges.
    UpdateScrollRange();
}

void HexView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier) {
        AskForOffset();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

std::optional<std::int64_t> HexView::OffsetAt(QPoint position) const
{
    if (!pages_)
        return std::nullopt;
    // The horizontal scroll value is added back, so the column is counted in the unscrolled line.
    const int column = static_cast<int>(std::floor((position.x() + horizontalScrollBar()->value()) / CellWidth()));
    const std::optional<std::size_t> k = column >= 0 ? ByteOfColumn(static_cast<std::size_t>(column)) : std::nullopt;
    if (!k || position.y() < 0)
        return std::nullopt;
    const std::int64_t offset =
        TopOffset() + std::int64_t{position.y() / fontMetrics().height()} * kLine + static_cast<std::int64_t>(*k);
    // A point after the last byte of a short final line gives no offset.
    return offset < pages_->Size() ? std::optional(offset) : std::nullopt;
}

void HexView::mousePressEvent(QMouseEvent* event)
{
    // A press outside the byte columns leaves the previous selection as it was.
    if (const std::optional<std::int64_t> offset = OffsetAt(event->position().toPoint()))
        SelectBytes(*offset, *offset);
}

void HexView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag only extends a selection that a press or GoToOffset has anchored.
    if (selectionAnchor_ < 0)
        return;
    if (const std::optional<std::int64_t> offset = OffsetAt(event->position().toPoint()))
        SelectBytes(selectionAnchor_, *offset);
}

void InstallAccessibleHexView()
{
    // The accessible value is the text of the lines currently on screen.
    InstallAccessibleValue<HexView>([](HexView& view) { return view.LinesOnScreen(); });
}

}  // namespace morvek::app
