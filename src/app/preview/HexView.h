#pragma once
// The hex view: offset, 16 bytes in hex and the same bytes as characters per
// line. It reads only the lines it draws from the archive, so a 1 GiB entry
// opens at once and scrolls smoothly. A drag selects bytes, Ctrl+C copies
// them as hex, Ctrl+G goes to an offset.

#include <QAbstractScrollArea>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/xarc/EntryPages.h"

namespace morvek::app {

class HexView final : public QAbstractScrollArea {
public:
    explicit HexView(QWidget* parent = nullptr);

    void SetEntry(std::shared_ptr<const EntryPages> pages);
    // Scrolls the line holding `offset` to the top and selects that byte.
    void GoToOffset(std::int64_t offset);
    // Asks for an offset (hex with 0x, or decimal) and goes there.
    void AskForOffset();
    void SelectBytes(std::int64_t first, std::int64_t last);
    // The selected bytes as hex; a selection above 16 MiB copies its start.
    QString SelectedHex();
    void CopySelection();

    std::int64_t TopOffset() const;
    // The line that shows `offset`, as drawn.
    QString LineAt(std::int64_t offset);
    // The lines the view shows now, one per line of text.
    QString LinesOnScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void UpdateScrollRange();
    double CellWidth() const;
    int VisibleLines() const;
    // `count` bytes from `offset`, from the page read last when it holds them.
    std::span<const std::uint8_t> Bytes(std::int64_t offset, std::size_t count);
    std::optional<std::int64_t> OffsetAt(QPoint position) const;

    std::shared_ptr<const EntryPages> pages_;
    std::vector<std::uint8_t> page_;
    std::int64_t pageStart_ = -1;
    std::int64_t selectionAnchor_ = -1;
    std::int64_t selectionEnd_ = -1;
};

// Lets screen readers read the lines on screen (offset, bytes, characters)
// as the hex view's value; the window installs it once, before it builds
// its previews.
void InstallAccessibleHexView();

}  // namespace morvek::app
